#pragma once

#include <QString>

class QUrl;

namespace Ravelsund::UrlText {

// Parses a remote address strictly; an invalid URL gives an empty QUrl.
QUrl parse(const QString &text);

} // namespace Ravelsund::UrlText

#pragma once

#include <QString>

class QUrl;

namespace Ravelsund::UrlText {

// Removes white space that is not a line break (space separators and tabs)
// from both ends.
QString trimBlanks(const QString &text);

// Parses a remote address strictly; an invalid URL gives an empty QUrl.
QUrl parse(const QString &text);

} // namespace Ravelsund::UrlText

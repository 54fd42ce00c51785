#pragma once

#include <QList>
#include <QString>

namespace Ravelsund::AltText {

// The lines (from 1) with a Markdown image whose alternative text is empty
// or blank, outside fenced code and inline code.
QList<int> imagesWithoutAlt(const QString &body);

} // namespace Ravelsund::AltText

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QPalette;

namespace Ravelsund::FileIcon {

// The desktop's icon for the kind of a file (by its name, nothing is read),
// or, where the icon theme has none, the application's own symbol of that
// kind (picture, film, sound, document). GUI thread only.
QIcon icon(const QString &path, const QPalette &palette);

// The icon drawn at a side length, kept per kind, size and colour.
QPixmap pixmap(const QString &path, int side, qreal ratio, const QPalette &palette);

// The symbol name used when the theme has no icon.
QString fallbackSymbol(const QString &path);

} // namespace Ravelsund::FileIcon

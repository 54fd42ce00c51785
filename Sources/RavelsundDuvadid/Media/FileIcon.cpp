/*
 * Picks an icon for a file by its name's extension: first from the desktop's icon theme, then from
 * the built-in symbols. pixmap() renders what icon() returns, and each keeps a static cache keyed
 * by file type and text colour, so files of one type share an entry.
 */
#include "Media/FileIcon.h"

#include "Platform/SymbolIcon.h"

#include <QHash>
#include <QMimeDatabase>
#include <QPalette>

namespace Ravelsund::FileIcon {

namespace {

QMimeType mimeOf(const QString &path)
{
    // Matching by extension alone never opens the file, so it need not exist.
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

} // namespace

QString fallbackSymbol(const QString &path)
{
    const QString name = mimeOf(path).name();
    if (name.startsWith(QLatin1String("image/")))
        return QStringLiteral("doc.image");
    if (name.startsWith(QLatin1String("video/")))
        return QStringLiteral("film");
    if (name.startsWith(QLatin1String("audio/")))
        return QStringLiteral("music.note");
    if (name == QLatin1String("application/pdf"))
        return QStringLiteral("doc.richtext");
    return QStringLiteral("doc");
}

QIcon icon(const QString &path, const QPalette &palette)
{
    static QHash<QString, QIcon> cache;
    const QMimeType mime = mimeOf(path);
    const QString key = mime.name() + u'|' + palette.color(QPalette::WindowText).name();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QIcon icon = QIcon::fromTheme(mime.iconName());
    // From exact to general: the type's own theme icon, its generic one, then a symbol.
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = SymbolIcon::icon(fallbackSymbol(path), palette.color(QPalette::PlaceholderText));
    cache.insert(key, icon);
    return icon;
}

QPixmap pixmap(const QString &path, int side, qreal ratio, const QPalette &palette)
{
    static QHash<QString, QPixmap> cache;
    // A 32 pixel PNG at ratio 2 with black text gets the key "image/png|32|2|#000000".
    const QString key = mimeOf(path).name() + u'|' + QString::number(side) + u'|' + QString::number(ratio) + u'|'
                        + palette.color(QPalette::WindowText).name();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QPixmap made = icon(path, palette).pixmap(QSize(side, side), ratio);
    // Checked before inserting, so the cache holds at most 257 pixmaps before it starts afresh.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, made);
    return made;
}

} // namespace Ravelsund::FileIcon

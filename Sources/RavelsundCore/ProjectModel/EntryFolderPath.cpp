/*
 * Works out an entry's grouping folder by cutting pieces off the end of its path.
 */
#include "ProjectModel/EntryFolderPath.h"

#include "ProjectModel/PathText.h"

namespace Ravelsund::EntryFolderPath {

QString folder(const QString &pathInCollection, const QString &relativePath)
{
    QStringList parts = PathText::pieces(pathInCollection);
    if (parts.isEmpty())
        return QString();
    parts.removeLast();
    if (baseName(relativePath) == QLatin1String("index") && !parts.isEmpty())
        parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

QString baseName(const QString &path)
{
    const QString name = PathText::lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 begins a hidden name, so ".env" stays whole, while "a.b.md" gives "a.b".
    return dot <= 0 ? name : name.left(dot);
}

} // namespace Ravelsund::EntryFolderPath

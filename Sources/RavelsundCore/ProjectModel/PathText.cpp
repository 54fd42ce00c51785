#include "ProjectModel/PathText.h"

#include "ProjectModel/EntryFiles.h"

namespace Ravelsund::PathText {

QStringList pieces(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString lastComponent(const QString &path)
{
    const QStringList parts = pieces(path);
    return parts.isEmpty() ? QString() : parts.last();
}

QString pathExtension(const QString &path)
{
    return EntryFiles::extension(path);
}

QString deletingPathExtension(const QString &path)
{
    const QString extension = pathExtension(path);
    if (extension.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path.chopped(extension.size() + 1);
}

} // namespace Ravelsund::PathText

#include "ProjectModel/PathText.h"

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
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1);
}

QString deletingPathExtension(const QString &path)
{
    const QString extension = pathExtension(path);
    if (extension.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path.chopped(extension.size() + 1);
}

} // namespace Ravelsund::PathText

#include "Sync/PublicFiles.h"

#include "SiteStructure/PercentDecoding.h"

#include <QRegularExpression>

namespace Ravelsund::PublicFiles {

std::optional<QString> sitePath(const QString &link, const QString &base, const QSet<QString> &excluded)
{
    if (!link.startsWith(u'/') || link.startsWith(QLatin1String("//")))
        return std::nullopt;
    QString path = link;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    if (!base.isEmpty() && path.startsWith(base + u'/'))
        path.remove(0, base.size());
    if (const std::optional<QString> decoded = removingPercentEncoding(path))
        path = *decoded;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return std::nullopt;
    if (excluded.contains(name.mid(dot + 1).toLower()))
        return std::nullopt;
    if (path.contains(QLatin1String("/../")))
        return std::nullopt;
    return QStringLiteral("public") + path;
}

} // namespace Ravelsund::PublicFiles

#include "Hosting/GiteaRepositoryAddress.h"

#include "Hosting/GiteaAPI.h"

#include <QStringList>

namespace Ravelsund {

std::optional<GiteaRepositoryAddress> GiteaRepositoryAddress::parse(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < segments.size(); ++i) {
        if (GiteaAPI::repositoryPages().contains(segments.at(i))) {
            segments.resize(i);
            break;
        }
    }
    if (segments.size() < 2)
        return std::nullopt;
    QString name = segments.takeLast();
    if (name.endsWith(QLatin1String(".git")))
        name.chop(4);
    if (name.isEmpty())
        return std::nullopt;
    const QString owner = segments.takeLast();

    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (url.port() >= 0)
        server.setPort(url.port());
    QString path;
    for (const QString &segment : std::as_const(segments))
        path += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    server.setPath(path, QUrl::TolerantMode);
    if (!server.isValid())
        return std::nullopt;
    return GiteaRepositoryAddress{server, owner, name};
}

} // namespace Ravelsund

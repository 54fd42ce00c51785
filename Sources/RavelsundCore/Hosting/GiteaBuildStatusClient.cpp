#include "Hosting/GiteaBuildStatusClient.h"

#include "Foundation/TextBlanks.h"
#include "Hosting/HttpExchange.h"

namespace Ravelsund {

namespace {

QString encodedSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

std::optional<GiteaBuildStatusClient> GiteaBuildStatusClient::make(const QString &repositoryURL)
{
    const QUrl url(TextBlanks::trimBlanksAndTabs(repositoryURL), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return std::nullopt;
    QString repo = segments.takeLast();
    if (repo.endsWith(QLatin1String(".git")))
        repo.chop(4);
    if (repo.isEmpty())
        return std::nullopt;
    const QString owner = segments.takeLast();

    QString path;
    for (const QString &segment : std::as_const(segments))
        path += u'/' + encodedSegment(segment);
    path += QStringLiteral("/api/v1");
    QUrl api;
    api.setScheme(scheme);
    api.setHost(url.host(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (url.port() >= 0)
        api.setPort(url.port());
    api.setPath(path, QUrl::TolerantMode);
    if (!api.isValid())
        return std::nullopt;
    return GiteaBuildStatusClient(api, owner, repo);
}

QUrl GiteaBuildStatusClient::statusURL(const QString &commit) const
{
    QUrl url = m_apiBase;
    url.setPath(m_apiBase.path(QUrl::FullyEncoded) + QStringLiteral("/repos/") + encodedSegment(m_owner) + u'/' +
                    encodedSegment(m_repo) + QStringLiteral("/commits/") + encodedSegment(commit) +
                    QStringLiteral("/status"),
                QUrl::TolerantMode);
    url.setQuery(QStringLiteral("limit=50"));
    return url;
}

QCoro::Task<BuildStatus> GiteaBuildStatusClient::status(QString commit, std::optional<QString> token,
                                                        QNetworkAccessManager *session) const
{
    QNetworkRequest request(statusURL(commit));
    request.setTransferTimeout(15000);
    request.setRawHeader("Accept", "application/json");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "token " + token->toUtf8());
    const HttpAnswer answer = co_await HttpExchange::send(session, request, "GET");
    if (answer.status != 200)
        throw BuildStatus::HostError::http(answer.status);
    co_return BuildStatus::parseCombined(answer.body);
}

} // namespace Ravelsund

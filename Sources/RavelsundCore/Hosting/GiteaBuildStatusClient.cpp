/*
 * Fetches the combined build status of one commit from a Gitea server. make splits a repository
 * address into API base, owner and repository, statusURL builds the request address from these,
 * and status sends it and leaves the body to BuildStatus::parseCombined. The client holds no
 * session or token; both come with each call.
 */
#include "Hosting/GiteaBuildStatusClient.h"

#include "Foundation/TextBlanks.h"
#include "Hosting/GiteaRepositoryAddress.h"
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
    const std::optional<GiteaRepositoryAddress> parsed =
        GiteaRepositoryAddress::parse(TextBlanks::trimBlanksAndTabs(repositoryURL));
    if (!parsed)
        return std::nullopt;
    QUrl api = parsed->server;
    // Appending to the encoded path keeps a prefix, so a server at "/git" gets the API base
    // "/git/api/v1".
    api.setPath(api.path(QUrl::FullyEncoded) + QStringLiteral("/api/v1"), QUrl::TolerantMode);
    if (!api.isValid())
        return std::nullopt;
    return GiteaBuildStatusClient(api, parsed->owner, parsed->name);
}

QUrl GiteaBuildStatusClient::statusURL(const QString &commit) const
{
    // The segments are already encoded, and TolerantMode keeps their percent sequences from being
    // encoded twice.
    QUrl url = m_apiBase;
    url.setPath(m_apiBase.path(QUrl::FullyEncoded) + QStringLiteral("/repos/") + encodedSegment(m_owner) + u'/' +
                    encodedSegment(m_repo) + QStringLiteral("/commits/") + encodedSegment(commit) +
                    QStringLiteral("/status"),
                QUrl::TolerantMode);
    url.setQuery(QStringLiteral("limit=50"));
    return url;
}

// The session must stay alive until the task ends.
QCoro::Task<BuildStatus> GiteaBuildStatusClient::status(QString commit, std::optional<QString> token,
                                                        QNetworkAccessManager *session) const
{
    QNetworkRequest request(statusURL(commit));
    request.setTransferTimeout(15000);
    request.setRawHeader("Accept", "application/json");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "token " + token->toUtf8());
    const HttpAnswer answer = co_await HttpExchange::send(session, request, "GET");
    // Even another 2xx status is an error here, so the parser sees only the body of a 200.
    if (answer.status != 200)
        throw BuildStatus::HostError::http(answer.status);
    co_return BuildStatus::parseCombined(answer.body);
}

} // namespace Ravelsund

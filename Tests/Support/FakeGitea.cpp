/*
 * Answers HTTP requests from tables that a test fills beforehand, in the manner of a Gitea REST
 * API. The loopback server hands each request to `answer`, which `respond` also exposes for
 * requests that arrive through another server. A request passes a fixed series of checks: web page
 * mode, path prefix, overrides, token, then the endpoints, and the first match decides. Tokens,
 * repositories, statuses and overrides are kept in separate hashes, so a status can be answered
 * for a repository that was never added.
 */
#include "FakeGitea.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Ravelsund::Testing {

namespace {

// Builds the JSON error body; a 404 also carries "errors": null, since a default QJsonValue is
// null.
FakeResponse message(int status, const QString &text, const QString &url = {})
{
    QJsonObject body{{"message", text}, {"url", url}};
    if (status == 404)
        body.insert("errors", QJsonValue());
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace

FakeGitea::FakeGitea(const QString &prefix) : m_prefix(prefix), m_server(std::make_unique<LoopbackHttpServer>())
{
    m_server->setHandler([this](const RecordedRequest &r) { return answer(r); });
}

QString FakeGitea::serverAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(m_prefix);
}

void FakeGitea::addToken(const QString &token, const QString &login, bool readUser)
{
    // Adding the same token again replaces its login and its right to read "user".
    m_tokens.insert(token, {login, readUser});
}

void FakeGitea::addRepository(const Repository &repository)
{
    // The key is "owner/name", which `answer` rebuilds from two path segments, so upper and lower
    // case must match.
    m_repositories.insert(repository.owner + u'/' + repository.name, repository);
}

void FakeGitea::setCommitStatus(const QString &fullName, const QString &sha, const QByteArray &json)
{
    // Stored under the whole request path below the prefix, so `answer` finds it with one lookup
    // and needs no parsing.
    m_statuses.insert(QStringLiteral("/api/v1/repos/") + fullName + QStringLiteral("/commits/") + sha +
                          QStringLiteral("/status"),
                      json);
}

void FakeGitea::override(const QString &path, const FakeResponse &response)
{
    m_overrides.insert(path, response);
}

FakeResponse FakeGitea::answer(const RecordedRequest &request)
{
    // Comes before the prefix check, so even a wrong path gets status 200 here.
    if (htmlOnly)
        return FakeResponse{200, {{"Content-Type", "text/html; charset=utf-8"}},
                            "<!DOCTYPE html><html><head><title>Willkommen</title></head><body>Hallo</body></html>"};
    QString path = request.path();
    if (!path.startsWith(m_prefix + QStringLiteral("/api/v1/")))
        return FakeResponse{404, {{"Content-Type", "text/html; charset=utf-8"}}, "<html>Not found</html>"};
    // From here on paths begin with "/api/v1/", whatever the prefix; the keys of the overrides and
    // statuses rely on that.
    path = path.mid(m_prefix.size());
    // Overrides are looked up before the token is checked, so they also answer requests with a bad
    // token or none.
    if (const auto it = m_overrides.constFind(path); it != m_overrides.cend())
        return *it;

    const QByteArray authorization = request.header("authorization");
    std::optional<QPair<QString, bool>> account;
    // No header means an anonymous request, which may go on. A header with an unknown token or
    // another scheme is refused with 401, even for public data.
    if (!authorization.isEmpty()) {
        const QString token = QString::fromUtf8(authorization.mid(authorization.indexOf(' ') + 1));
        if (!authorization.startsWith("token ") || !m_tokens.contains(token))
            return message(401, QStringLiteral("user does not exist [uid: 0, name: ]"));
        account = m_tokens.value(token);
    }
    // 6 is the length of "token ". Anonymous requests carry an empty token, which the repository
    // lookup below compares like any other.
    const QString token = account ? QString::fromUtf8(authorization.mid(6)) : QString();

    if (path == QLatin1String("/api/v1/version"))
        return FakeResponse::json(200, QJsonDocument(QJsonObject{{"version", version}}).toJson(QJsonDocument::Compact));
    if (path == QLatin1String("/api/v1/user")) {
        if (!account)
            return message(401, QStringLiteral("token is required"));
        if (!account->second)
            return message(403, QStringLiteral("token does not have at least one of required scope(s): [read:user]"));
        return FakeResponse::json(
            200, QJsonDocument(QJsonObject{{"id", 7}, {"login", account->first}, {"full_name", ""}, {"email", ""}})
                     .toJson(QJsonDocument::Compact));
    }
    if (const auto it = m_statuses.constFind(path); it != m_statuses.cend())
        return FakeResponse::json(200, *it);

    // For example "/api/v1/repos/anna/site/commits/abc/status" gives 8 segments: "repos" at 2,
    // "commits" at 5, "abc" at 6 and "status" at 7. A ref that contains a slash gives more and
    // ends in the 404 below.
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts); // api v1 repos owner name …
    if (unknownCommitStatus && segments.size() == 8 && segments.at(2) == QLatin1String("repos") &&
        segments.at(5) == QLatin1String("commits") && segments.at(7) == QLatin1String("status"))
        return FakeResponse::json(200, *unknownCommitStatus);
    if (segments.size() == 5 && segments.at(2) == QLatin1String("repos")) {
        const auto repo = m_repositories.constFind(segments.at(3) + u'/' + segments.at(4));
        // A private repository without a matching token gets the same 404 as a missing one, so the
        // answer does not reveal that it exists.
        if (repo == m_repositories.cend() || (repo->isPrivate && !repo->pushTokens.contains(token)))
            return message(404, QStringLiteral("The target couldn't be found."));
        const QString fullName = repo->owner + u'/' + repo->name;
        const QString web = serverAddress() + u'/' + fullName;
        // A public repository can be read without a token, but then reports "push" as false.
        const bool push = repo->pushTokens.contains(token);
        const QJsonObject body{{"id", 12},
                               {"owner", QJsonObject{{"id", 7}, {"login", repo->owner}}},
                               {"name", repo->name},
                               {"full_name", fullName},
                               {"empty", repo->isEmpty},
                               {"private", repo->isPrivate},
                               {"html_url", web},
                               {"clone_url", web + QStringLiteral(".git")},
                               {"ssh_url", QStringLiteral("git@127.0.0.1:") + fullName + QStringLiteral(".git")},
                               {"default_branch", "main"},
                               {"permissions", QJsonObject{{"admin", false}, {"push", push}, {"pull", true}}}};
        return FakeResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    return message(404, QStringLiteral("The target couldn't be found."));
}

} // namespace Ravelsund::Testing

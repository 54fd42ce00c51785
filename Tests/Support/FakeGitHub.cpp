/*
 * Plays GitHub for tests with two loopback servers, one for the sign-in pages and one for the REST
 * API. A test fills the answers, accounts, repositories and overrides, and each request is then
 * answered from that state by answerWeb or answerAPI. The sign-in side walks through the device
 * flow and token refresh; the API side checks rate limits, overrides and credentials, in that
 * order, before it looks at the path. The counting methods read the requests the web server
 * recorded, so a test can tell how often a client really asked.
 */
#include "FakeGitHub.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Ravelsund::Testing {

namespace {

const QByteArray docs = "https://docs.github.com/rest";

// Builds the error body the API side uses for its refusals. Answers that carry data go through
// FakeResponse::json directly.
FakeResponse message(int status, const QString &text, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    const QJsonObject body{{"message", text}, {"documentation_url", QString::fromLatin1(docs)}};
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(headers));
}

// Gives the bare token for both schemes, "Bearer " (7 characters) and "token " (6). No header and
// an unknown scheme both give an empty string, so answerAPI also asks whether the header was there
// at all.
QString bearer(const RecordedRequest &request)
{
    const QByteArray value = request.header("authorization");
    if (value.startsWith("Bearer "))
        return QString::fromUtf8(value.mid(7));
    if (value.startsWith("token "))
        return QString::fromUtf8(value.mid(6));
    return {};
}

} // namespace

// Sets answers with which a sign-in succeeds at the first poll; a test replaces what it needs. The
// lifetimes are in seconds: 28800 is 8 hours for the access token, 15811200 is 183 days for the
// refresh token.
FakeGitHub::FakeGitHub() : m_web(std::make_unique<LoopbackHttpServer>()), m_api(std::make_unique<LoopbackHttpServer>())
{
    deviceCodeAnswer = QJsonDocument(QJsonObject{{"device_code", "3584d83530557fdd1f46af8289938c8ef79f9dc5"},
                                                 {"user_code", "WDJB-MJHT"},
                                                 {"verification_uri", "https://github.com/login/device"},
                                                 {"expires_in", 899},
                                                 {"interval", 5}})
                           .toJson(QJsonDocument::Compact);
    tokenAnswer = token(QStringLiteral("ghu_fakeAccessToken0001"), 28800, QStringLiteral("ghr_fakeRefreshToken0001"),
                        15811200);
    // Both handlers hold this object's address, so it must stay in place for as long as the
    // servers may call them.
    m_web->setHandler([this](const RecordedRequest &r) { return answerWeb(r); });
    m_api->setHandler([this](const RecordedRequest &r) { return answerAPI(r); });
}

// The answer for a user who has not confirmed yet. It takes effect once a test puts it into
// pollAnswers.
QByteArray FakeGitHub::pending()
{
    return R"({"error":"authorization_pending","error_description":"The authorization request is still pending.","error_uri":"https://docs.github.com/developers/apps/authorizing-oauth-apps#error-codes-for-the-device-flow"})";
}

// Without an interval the key is missing from the body altogether, so a test can cover clients
// that are given a new pace and clients that must find one themselves.
QByteArray FakeGitHub::slowDown(std::optional<int> interval)
{
    QJsonObject body{{"error", "slow_down"},
                     {"error_description", "Too many requests have been made in the same timeframe."},
                     {"error_uri", "https://docs.github.com/developers/apps/authorizing-oauth-apps"}};
    if (interval)
        body.insert("interval", *interval);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Values not given are left out instead of being written as null. With the access token alone, the
// body describes a token with no stated expiry and no way to refresh it.
QByteArray FakeGitHub::token(const QString &access, std::optional<int> expiresIn, const QString &refresh,
                             std::optional<int> refreshExpiresIn)
{
    QJsonObject body{{"access_token", access}, {"token_type", "bearer"}, {"scope", ""}};
    if (expiresIn)
        body.insert("expires_in", *expiresIn);
    if (!refresh.isEmpty())
        body.insert("refresh_token", refresh);
    if (refreshExpiresIn)
        body.insert("refresh_token_expires_in", *refreshExpiresIn);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Counts by the grant type in the form, whatever the answer was, so refused refreshes are
// included. The comparison adds 0 or 1.
int FakeGitHub::refreshRequests() const
{
    int count = 0;
    for (const RecordedRequest &r : m_web->requests())
        count += r.form().value("grant_type") == QLatin1String("refresh_token");
    return count;
}

// The request that fetches the device code is a separate step and does not count as a poll, as it
// is the grant type that decides.
int FakeGitHub::pollRequests() const
{
    int count = 0;
    for (const RecordedRequest &r : m_web->requests())
        count += r.form().value("grant_type") == QLatin1String("urn:ietf:params:oauth:grant-type:device_code");
    return count;
}

// The checks run from the outside in: method, client, path, then grant type.
FakeResponse FakeGitHub::answerWeb(const RecordedRequest &request)
{
    // GitHub answers the device flow with 200 and the error in the body.
    const QMap<QString, QString> form = request.form();
    if (request.method != "POST")
        return FakeResponse{404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"};
    // The client is checked before the path, so a wrong client ID gets this error on every POST,
    // even to an unknown path.
    if (form.value("client_id") != clientID)
        return FakeResponse::json(200, R"({"error":"incorrect_client_credentials","error_description":"The client_id and/or client_secret passed are incorrect."})");
    if (request.path() == QLatin1String("/login/device/code"))
        return FakeResponse::json(200, deviceCodeAnswer);
    if (request.path() == QLatin1String("/login/oauth/access_token")) {
        const QString grant = form.value("grant_type");
        if (grant == QLatin1String("refresh_token")) {
            // Answers are stored per refresh token and are not used up: the same token gets the
            // same answer each time. To imitate a token that works once, a test has to remove its
            // entry.
            const auto it = refreshAnswers.constFind(form.value("refresh_token"));
            if (it == refreshAnswers.cend())
                return FakeResponse::json(200, R"({"error":"bad_refresh_token","error_description":"The refresh token passed is incorrect or expired.","error_uri":"https://docs.github.com/apps/managing-oauth-apps/troubleshooting-oauth-app-access-token-request-errors/#bad-refresh-token"})");
            return FakeResponse::json(200, *it);
        }
        if (grant == QLatin1String("urn:ietf:params:oauth:grant-type:device_code")) {
            // Queued answers are used up one per poll, then tokenAnswer serves all further polls.
            // With two pending() answers queued, the first two polls are told to wait and the
            // third gets the token.
            if (!pollAnswers.isEmpty())
                return FakeResponse::json(200, pollAnswers.takeFirst());
            return FakeResponse::json(200, tokenAnswer);
        }
        return FakeResponse::json(200, R"({"error":"unsupported_grant_type","error_description":"The grant type is not supported."})");
    }
    return FakeResponse{404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"};
}

// A request whose Authorization header holds a token not added here gets 401. Adding the same
// token again replaces its account.
void FakeGitHub::addAccount(const QString &token, const Account &account)
{
    m_accounts.insert(token, account);
}

// The key has the form "owner/name", the same as answerAPI puts together from the path, so upper
// and lower case must match the request.
void FakeGitHub::addRepository(const Repository &repository)
{
    m_repositories.insert(repository.owner + u'/' + repository.name, repository);
}

// Stored under the full request path. answerAPI looks there before it looks for the repository, so
// the document is served even if no such repository was added.
void FakeGitHub::setCheckRuns(const QString &fullName, const QString &sha, const QByteArray &json)
{
    m_commitDocuments.insert(QStringLiteral("/repos/") + fullName + QStringLiteral("/commits/") + sha +
                                 QStringLiteral("/check-runs"),
                             json);
}

void FakeGitHub::setCommitStatus(const QString &fullName, const QString &sha, const QByteArray &json)
{
    m_commitDocuments.insert(QStringLiteral("/repos/") + fullName + QStringLiteral("/commits/") + sha +
                                 QStringLiteral("/status"),
                             json);
}

// Applies to the API server only. An override goes before the credential check and all stored
// data, but a rate limit set by the test still wins.
void FakeGitHub::override(const QString &path, const FakeResponse &response)
{
    m_overrides.insert(path, response);
}

// Decides what a token may see. The collaborators map goes from token to the right to push, and a
// restricted organisation makes the token count as a stranger's whatever the map says.
FakeResponse FakeGitHub::repositoryAnswer(const Repository &repository, const QString &token) const
{
    const bool collaborator = !repository.orgRestricted && repository.collaborators.contains(token);
    // A private repository is reported as missing, not as forbidden, so the answer does not give
    // away that it exists.
    if (!collaborator && repository.isPrivate)
        return message(404, QStringLiteral("Not Found"));
    // Being in the map grants reading, its value grants pushing. For a public repository in a
    // restricted organisation, a token mapped to true still gets status 200, but with push set to
    // false.
    const bool push = collaborator && repository.collaborators.value(token);
    const QString fullName = repository.owner + u'/' + repository.name;
    const QJsonObject body{
        {"id", 1296269},
        {"name", repository.name},
        {"full_name", fullName},
        {"private", repository.isPrivate},
        {"owner", QJsonObject{{"login", repository.owner}, {"type", "Organization"}}},
        {"html_url", QStringLiteral("https://github.com/") + fullName},
        {"clone_url", QStringLiteral("https://github.com/") + fullName + QStringLiteral(".git")},
        {"default_branch", "main"},
        {"permissions",
         QJsonObject{{"admin", false}, {"maintain", false}, {"push", push}, {"triage", push}, {"pull", true}}}};
    return FakeResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FakeResponse FakeGitHub::answerAPI(const RecordedRequest &request)
{
    // The reset time is computed for each request and lies half an hour ahead, so it is still in
    // the future when the client reads it.
    const QList<QPair<QByteArray, QByteArray>> limitHeaders = {
        {"x-ratelimit-limit", "5000"},
        {"x-ratelimit-remaining", rateLimit == RateLimit::primary ? "0" : "4999"},
        {"x-ratelimit-reset", QByteArray::number(QDateTime::currentSecsSinceEpoch() + 1800)},
        {"x-ratelimit-used", rateLimit == RateLimit::primary ? "5000" : "1"},
        {"x-ratelimit-resource", "core"}};
    if (rateLimit == RateLimit::primary)
        return message(403, QStringLiteral("API rate limit exceeded for user ID 1."), limitHeaders);
    // The remaining count stays at 4999 here, so a client cannot recognise this limit by an
    // exhausted quota; it has to go by retry-after or the message.
    if (rateLimit == RateLimit::secondary) {
        auto headers = limitHeaders;
        headers.append(qMakePair(QByteArray("retry-after"), QByteArray("120")));
        return message(403,
                       QStringLiteral("You have exceeded a secondary rate limit. Please wait a few minutes before "
                                      "you try again."),
                       headers);
    }

    const QString path = request.path();
    if (const auto it = m_overrides.constFind(path); it != m_overrides.cend())
        return *it;

    const QString token = bearer(request);
    // A request without the header passes as anonymous, while a wrong token is refused even for
    // public data.
    if (request.hasHeader("authorization") && !m_accounts.contains(token))
        return message(401, QStringLiteral("Bad credentials"), limitHeaders);

    if (path == QLatin1String("/user")) {
        if (token.isEmpty())
            return message(401, QStringLiteral("Requires authentication"), limitHeaders);
        // The lookup must succeed: the token is not empty, so it came from the header and passed
        // the check above. An account without a name is sent with a null name, not an empty
        // string.
        const Account account = m_accounts.value(token);
        QJsonObject body{{"login", account.login},
                         {"id", account.id},
                         {"type", "User"},
                         {"name", account.name.isEmpty() ? QJsonValue() : QJsonValue(account.name)}};
        return FakeResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact), limitHeaders);
    }

    // Empty parts are dropped, so "/repos/o/r" gives three segments, and the sizes checked below
    // count from "repos" or "user" on.
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.size() == 4 && segments.at(0) == QLatin1String("user") && segments.at(1) == QLatin1String("memberships") &&
        segments.at(2) == QLatin1String("orgs")) {
        // One restricted repository is enough to make its whole organisation answer 403. This lets
        // a client tell a restriction from a plain missing membership, which gets 404.
        for (const Repository &repository : m_repositories)
            if (repository.owner == segments.at(3) && repository.orgRestricted)
                return message(403, QStringLiteral("Although you appear to have the correct authorization credentials, "
                                                   "the `%1` organization has enabled OAuth App access restrictions, "
                                                   "meaning that data access to third-parties is limited.")
                                        .arg(segments.at(3)));
        return message(404, QStringLiteral("Not Found"));
    }

    if (segments.size() >= 3 && segments.at(0) == QLatin1String("repos")) {
        // The iterator may be the end here; it is not read until the check below has ruled that
        // out.
        const auto repo = m_repositories.constFind(segments.at(1) + u'/' + segments.at(2));
        if (const auto doc = m_commitDocuments.constFind(path); doc != m_commitDocuments.cend())
            return FakeResponse::json(200, *doc, limitHeaders);
        if (repo == m_repositories.cend())
            return message(404, QStringLiteral("Not Found"));
        FakeResponse answer = repositoryAnswer(*repo, token);
        // Anything beneath a repository is subject to the same access check: if the repository
        // itself is refused, that refusal is the answer for its branches too.
        if (segments.size() == 3 || answer.status != 200)
            return answer;
        if (segments.size() == 4 && segments.at(3) == QLatin1String("branches")) {
            // A missing or unreadable per_page becomes 0 and means no limit. With 5 branches and
            // per_page=2 the list is main and b1. The first branch is main, in line with the
            // default_branch of the repository answer.
            const int perPage = QUrlQuery(request.url).queryItemValue("per_page").toInt();
            QJsonArray branches;
            for (int i = 0; i < repo->branches && (perPage <= 0 || i < perPage); ++i)
                branches.append(QJsonObject{{"name", i == 0 ? QStringLiteral("main") : QStringLiteral("b%1").arg(i)},
                                            {"protected", false}});
            return FakeResponse::json(200, QJsonDocument(branches).toJson(QJsonDocument::Compact), limitHeaders);
        }
        // Six segments are a path such as /repos/o/r/commits/sha/status. A stored document would
        // have been returned earlier, so this commit has none and is reported as unknown.
        if (segments.size() == 6 && segments.at(3) == QLatin1String("commits"))
            return message(422, QStringLiteral("No commit found for SHA: %1").arg(segments.at(4)));
    }
    return message(404, QStringLiteral("Not Found"));
}

} // namespace Ravelsund::Testing

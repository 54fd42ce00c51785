/*
 * Asks GitHub for a commit's check runs and then its commit statuses, and folds both into one
 * BuildStatus. make accepts a repository address and splits it into owner and name, from which
 * status builds its request paths. Every answer passes through one local coroutine that sorts out
 * rate limits and HTTP errors before a body is parsed. A rate limit is recorded in GitHubRateLimit
 * per API base, so it also affects later calls of other clients with the same base.
 */
#include "Hosting/GitHubBuildStatusClient.h"

#include "Foundation/TextBlanks.h"
#include "Hosting/GitHubRateLimit.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace Ravelsund {

namespace {

std::optional<QString> stringMember(const JSONValue &object, const QString &key)
{
    const JSONValue *value = object.find(key);
    return value ? value->stringValue() : std::nullopt;
}

QString pathSegment(const QString &text)
{
    // Encodes the slash too, so a text such as "a/b" becomes "a%2Fb" and cannot add a path level.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QNetworkRequest gitHubRequest(const QUrl &url, const std::optional<QString> &token)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    // Without a token the request goes out anonymously rather than with an empty Bearer header.
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    return request;
}

} // namespace

std::optional<GitHubBuildStatusClient> GitHubBuildStatusClient::make(const QString &repositoryURL,
                                                                     const QUrl &apiBase)
{
    const QUrl url(TextBlanks::trimBlanksAndTabs(repositoryURL), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    if (url.host().toLower() != HostingSettings::gitHubHost())
        return std::nullopt;
    // Empty parts are skipped, so "/team/site.git/" gives "team" and "site.git", and the suffix is
    // cut below. A path with one or three parts is not taken for a repository.
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.size() != 2)
        return std::nullopt;
    QString repo = segments.at(1);
    if (repo.endsWith(QLatin1String(".git")))
        repo.chop(4);
    // A second part of just ".git" is empty after the cut.
    if (repo.isEmpty())
        return std::nullopt;
    return GitHubBuildStatusClient(segments.at(0), repo, apiBase);
}

QCoro::Task<BuildStatus> GitHubBuildStatusClient::status(QString commit, std::optional<QString> token,
                                                         QNetworkAccessManager *session) const
{
    // resolved() replaces whatever follows the last slash of the base: without a trailing one,
    // "/api/v3" would lose its "v3".
    const QUrl apiBase = HostingSettings::withTrailingSlash(m_apiBase);
    // Checked before anything is sent, so a known block costs no request.
    if (const auto until = GitHubRateLimit::blockedUntil(apiBase, QDateTime::currentDateTimeUtc()))
        throw BuildStatus::HostError::rateLimited(*until);

    const QString commitPath = QStringLiteral("repos/") + pathSegment(m_owner) + u'/' + pathSegment(m_repo) +
                               QStringLiteral("/commits/") + pathSegment(commit);
    QUrl runsURL = apiBase.resolved(QUrl(commitPath + QStringLiteral("/check-runs")));
    runsURL.setQuery(QStringLiteral("per_page=100"));
    const QUrl statusURL = apiBase.resolved(QUrl(commitPath + QStringLiteral("/status")));

    // The lambda is a coroutine that takes references. That holds because each call is awaited
    // within its own expression, while the lambda, the URLs and the token live in the frame of
    // status.
    const auto fetch = [&](const QUrl &url, const QString &permission) -> QCoro::Task<QByteArray> {
        const HttpAnswer answer = co_await HttpExchange::send(session, gitHubRequest(url, token), "GET");
        // Must come before the 403 test: GitHub also answers 403 when the limit is reached, and
        // that would be reported as a missing permission.
        if (const auto retry = GitHubRateLimit::retryAt(answer, QDateTime::currentDateTimeUtc())) {
            GitHubRateLimit::block(apiBase, *retry);
            throw BuildStatus::HostError::rateLimited(*retry);
        }
        if (answer.status == 403)
            throw BuildStatus::HostError::missingPermission(permission);
        if (answer.status != 200)
            throw BuildStatus::HostError::http(answer.status);
        co_return answer.body;
    };

    // One after the other: if the check runs fail, the exception leaves before the statuses are
    // requested.
    const QByteArray runsBody = co_await fetch(runsURL, QStringLiteral("Checks"));
    const QByteArray statusBody = co_await fetch(statusURL, QStringLiteral("Commit statuses"));
    QList<BuildStatus::Check> checks = parseCheckRuns(runsBody);
    // Only the entries are taken over. The overall state of the statuses says nothing about the
    // check runs, so combined works it out anew from both lists.
    checks += BuildStatus::parseCombined(statusBody).checks;
    co_return BuildStatus::combined(std::move(checks));
}

QList<BuildStatus::Check> GitHubBuildStatusClient::parseCheckRuns(const QByteArray &body)
{
    const JSONValue document = JSONValue::parse(body);
    if (!document.isObject())
        throw BuildStatus::HostError::unexpectedResponse();
    QList<BuildStatus::Check> checks;
    const JSONValue *runsValue = document.find(QStringLiteral("check_runs"));
    const JSONValue::Array *runs = runsValue ? runsValue->arrayValue() : nullptr;
    // A missing or malformed list counts as no runs, not as an error, so the commit statuses can
    // still decide the result.
    if (!runs || !std::all_of(runs->cbegin(), runs->cend(), [](const JSONValue &r) { return r.isObject(); }))
        return checks;
    for (const JSONValue &run : *runs) {
        BuildStatus::Check check;
        const std::optional<QString> conclusion = stringMember(run, QStringLiteral("conclusion"));
        // The conclusion matters only once the run is completed; a missing status counts as
        // running. A completed run fails unless its conclusion is one of the three below, so
        // "cancelled", an unknown word or no conclusion at all gives failure.
        if (stringMember(run, QStringLiteral("status")) != QStringLiteral("completed"))
            check.state = BuildStatus::State::running;
        else if (conclusion == QStringLiteral("success") || conclusion == QStringLiteral("neutral") ||
                 conclusion == QStringLiteral("skipped"))
            check.state = BuildStatus::State::success;
        else
            check.state = BuildStatus::State::failure;

        const JSONValue *output = run.find(QStringLiteral("output"));
        const QString title = output ? stringMember(*output, QStringLiteral("title")).value_or(QString()) : QString();
        // The run's own title is preferred; the translated conclusion fills in for failures only,
        // so a passed run without a title has no description.
        if (!title.isEmpty())
            check.description = title;
        else if (check.state == BuildStatus::State::failure)
            check.description = describe(conclusion);

        std::optional<QString> page = stringMember(run, QStringLiteral("html_url"));
        if (!page)
            page = stringMember(run, QStringLiteral("details_url"));
        if (page && !page->isEmpty()) {
            // An address that does not parse strictly leaves the check without a link but keeps
            // the check itself.
            const QUrl url(*page, QUrl::StrictMode);
            if (url.isValid())
                check.url = url;
        }
        check.name = stringMember(run, QStringLiteral("name")).value_or(QString());
        checks.append(check);
    }
    return checks;
}

QString GitHubBuildStatusClient::describe(const std::optional<QString> &conclusion)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("GitHubBuildStatusClient", text); };
    if (!conclusion)
        return QString();
    if (*conclusion == QLatin1String("failure"))
        return tr("fehlgeschlagen");
    if (*conclusion == QLatin1String("cancelled"))
        return tr("abgebrochen");
    if (*conclusion == QLatin1String("timed_out"))
        return tr("Zeitlimit überschritten");
    if (*conclusion == QLatin1String("action_required"))
        return tr("wartet auf Freigabe beim Host");
    if (*conclusion == QLatin1String("startup_failure"))
        return tr("konnte nicht starten");
    if (*conclusion == QLatin1String("stale"))
        return tr("veraltet");
    // A conclusion not listed here is shown as GitHub sent it, so new words still reach the user.
    return *conclusion;
}

} // namespace Ravelsund

/*
 * Turns a typed repository name into an owner and name, then asks the GitHub API what a token may
 * do there. Requests go through get, which throws on a rate limit, so run and pushDiagnosis judge
 * only answers about the repository or the account. Both start with the repository itself and call
 * restricted where that answer leaves open whether the organisation blocks the app. The static
 * helpers read the two facts needed from a JSON body.
 */
#include "Hosting/GitHubRepoCheck.h"

#include "Hosting/BuildStatus.h"
#include "Hosting/GitHubRateLimit.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "ProjectModel/JSONValue.h"

#include <QNetworkRequest>

namespace Ravelsund {

namespace {

QString encodedSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// With a scheme, the host must match and the path is cut to its first two segments, so
// "/o/r/issues/3" gives "o/r". Without one, the text must have exactly two pieces: "o/r/issues" is
// refused.
std::optional<GitHubRepoCheck> GitHubRepoCheck::make(const QString &text, QUrl api, QNetworkAccessManager *session)
{
    QString path = text.trimmed();
    if (path.contains(QLatin1String("://"))) {
        const QUrl url(path, QUrl::StrictMode);
        if (!url.isValid() || url.host().toLower() != HostingSettings::gitHubHost())
            return std::nullopt;
        path = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts).mid(0, 2).join(u'/');
    }
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    // "r.git" and "r" name the same repository. A name that is just ".git" becomes empty here and
    // is refused below.
    QString name = pieces.at(1);
    if (name.endsWith(QLatin1String(".git")))
        name.chop(4);
    if (pieces.at(0).isEmpty() || name.isEmpty())
        return std::nullopt;
    return GitHubRepoCheck(pieces.at(0), name, std::move(api), session);
}

QString GitHubRepoCheck::cloneURL() const
{
    return QStringLiteral("https://") + HostingSettings::gitHubHost() + u'/' + m_owner + u'/' + m_name +
           QStringLiteral(".git");
}

QString GitHubRepoCheck::fullName() const
{
    return m_owner + u'/' + m_name;
}

// Both parts are percent-encoded because get parses the result as a URL reference, where a raw "?"
// or "#" would end the path.
QString GitHubRepoCheck::repositoryPath() const
{
    return QStringLiteral("repos/") + encodedSegment(m_owner) + u'/' + encodedSegment(m_name);
}

bool GitHubRepoCheck::isOrgRestriction(const QByteArray &body)
{
    const std::optional<JSONValue> document = JSONValue::tryParse(body);
    const JSONValue *message = document ? document->find(QStringLiteral("message")) : nullptr;
    const QString text = message ? message->stringValue().value_or(QString()) : QString();
    return text.contains(QLatin1String("OAuth App access restrictions"), Qt::CaseInsensitive);
}

// A missing or non-boolean permissions.push counts as no right to push.
bool GitHubRepoCheck::canPush(const QByteArray &body)
{
    const std::optional<JSONValue> document = JSONValue::tryParse(body);
    const JSONValue *permissions = document ? document->find(QStringLiteral("permissions")) : nullptr;
    const JSONValue *push = permissions ? permissions->find(QStringLiteral("push")) : nullptr;
    return push && push->isBool() && push->toBool();
}

// Sends one authorised GET below the API base and returns the answer whatever its status, apart
// from rate limits. An organisation's refusal is let through even if it also looks like a rate
// limit, because the callers evaluate it. The strings are taken by value so that they survive the
// suspension; this object and its session must live until the task ends.
QCoro::Task<HttpAnswer> GitHubRepoCheck::get(QString path, QString token, std::stop_token stop) const
{
    // The trailing slash matters: resolving "repos/o/r" against "/api/v3" would replace "v3",
    // whereas "/api/v3/" gives "/api/v3/repos/o/r".
    const QUrl url = HostingSettings::withTrailingSlash(m_api).resolved(QUrl(path));
    if (!url.isValid() || url.host().isEmpty())
        throw BuildStatus::HostError::unexpectedResponse();
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    HttpAnswer answer = co_await HttpExchange::send(m_session, request, "GET", {}, stop);
    // A rate limit says nothing about the account's rights: report it as
    // such instead of reading it as "read only" or "not visible".
    if (!isOrgRestriction(answer.body))
        if (const auto retry = GitHubRateLimit::retryAt(answer, QDateTime::currentDateTimeUtc()))
            throw BuildStatus::HostError::rateLimited(*retry);
    co_return answer;
}

// Asks for the account's membership in the owner organisation, since the repository answer may not
// carry GitHub's restriction message. Other answers, such as a 404 for an owner that is no
// organisation, mean false.
QCoro::Task<bool> GitHubRepoCheck::restricted(QString token, std::stop_token stop) const
{
    const HttpAnswer answer =
        co_await get(QStringLiteral("user/memberships/orgs/") + encodedSegment(m_owner), token, stop);
    co_return answer.status == 403 && isOrgRestriction(answer.body);
}

QCoro::Task<GitHubRepoCheck::Result> GitHubRepoCheck::run(QString token, std::stop_token stop) const
{
    const HttpAnswer repository = co_await get(repositoryPath(), token, stop);
    if (repository.status == 200) {
        // Missing push rights can come from the organisation's block, so a second request
        // separates that from a plain read-only account.
        if (!canPush(repository.body))
            co_return co_await restricted(token, stop) ? Result::orgRestricted : Result::readOnly;
        // One branch is enough to prove that the repository has content, hence a page size of 1:
        // "[]" leads to ready, a list with one entry to notEmpty.
        const HttpAnswer branches = co_await get(repositoryPath() + QStringLiteral("/branches?per_page=1"), token, stop);
        if (branches.status != 200)
            throw BuildStatus::HostError::http(branches.status);
        const JSONValue list = JSONValue::parse(branches.body);
        co_return list.arrayValue() && !list.arrayValue()->empty() ? Result::notEmpty : Result::ready;
    }
    if (repository.status == 404)
        co_return Result::notVisible;
    if (repository.status == 403 && isOrgRestriction(repository.body))
        co_return Result::orgRestricted;
    throw BuildStatus::HostError::http(repository.status);
}

// Unlike run, this asks about the restriction even when the repository reports push rights,
// because a push has already failed. If neither explains the refusal, the result is unknown.
QCoro::Task<GitHubRepoCheck::PushDiagnosis> GitHubRepoCheck::pushDiagnosis(QString token, std::stop_token stop) const
{
    const HttpAnswer repository = co_await get(repositoryPath(), token, stop);
    if (repository.status == 200) {
        if (co_await restricted(token, stop))
            co_return PushDiagnosis::orgRestricted;
        co_return canPush(repository.body) ? PushDiagnosis::unknown : PushDiagnosis::readOnly;
    }
    if (repository.status == 403) {
        if (isOrgRestriction(repository.body))
            co_return PushDiagnosis::orgRestricted;
        throw BuildStatus::HostError::http(403);
    }
    // GitHub also answers 404 for private repositories the token may not see, so the
    // organisation's block is ruled out before reporting notVisible.
    if (repository.status == 404)
        co_return co_await restricted(token, stop) ? PushDiagnosis::orgRestricted : PushDiagnosis::notVisible;
    throw BuildStatus::HostError::http(repository.status);
}

// The texts equal the enumerator names. A new enumerator needs its own case, or it comes out as an
// empty string.
QString toString(GitHubRepoCheck::Result result)
{
    switch (result) {
    case GitHubRepoCheck::Result::ready:
        return QStringLiteral("ready");
    case GitHubRepoCheck::Result::notEmpty:
        return QStringLiteral("notEmpty");
    case GitHubRepoCheck::Result::readOnly:
        return QStringLiteral("readOnly");
    case GitHubRepoCheck::Result::notVisible:
        return QStringLiteral("notVisible");
    case GitHubRepoCheck::Result::orgRestricted:
        return QStringLiteral("orgRestricted");
    }
    return {};
}

QString toString(GitHubRepoCheck::PushDiagnosis diagnosis)
{
    switch (diagnosis) {
    case GitHubRepoCheck::PushDiagnosis::readOnly:
        return QStringLiteral("readOnly");
    case GitHubRepoCheck::PushDiagnosis::orgRestricted:
        return QStringLiteral("orgRestricted");
    case GitHubRepoCheck::PushDiagnosis::notVisible:
        return QStringLiteral("notVisible");
    case GitHubRepoCheck::PushDiagnosis::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

} // namespace Ravelsund

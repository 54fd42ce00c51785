/*
 * Decides whether an HTTP answer is a rate limit and until when, and keeps a process-wide table of
 * blocked API bases. retryAt looks at the answer alone and stores nothing; a time reaches the
 * table through block, and blockedUntil reads it back. One mutex guards the table, so both may run
 * on different threads.
 */
#include "Hosting/GitHubRateLimit.h"

#include "ProjectModel/JSONValue.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Ravelsund::GitHubRateLimit {

namespace {

QMutex mutex;
// Callers hold mutex for as long as they use the returned reference or an iterator into it.
QHash<QString, QDateTime> &blocks()
{
    static QHash<QString, QDateTime> map;
    return map;
}

QString keyOf(const QUrl &apiBase)
{
    return apiBase.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

bool mentionsRateLimit(const QByteArray &body)
{
    const std::optional<JSONValue> document = JSONValue::tryParse(body);
    const JSONValue *message = document ? document->find(QStringLiteral("message")) : nullptr;
    const std::optional<QString> text = message ? message->stringValue() : std::nullopt;
    return text && text->contains(QLatin1String("rate limit"), Qt::CaseInsensitive);
}

} // namespace

std::optional<QDateTime> retryAt(const HttpAnswer &answer, const QDateTime &now)
{
    if (!answer.isHttp || (answer.status != 403 && answer.status != 429))
        return std::nullopt;
    const bool exhausted = answer.header("x-ratelimit-remaining").trimmed() == "0";
    // A 429 counts by its status alone, while a 403 can also mean missing rights and needs one of
    // the two signs.
    if (answer.status == 403 && !exhausted && !mentionsRateLimit(answer.body))
        return std::nullopt;

    bool ok = false;
    const qint64 after = answer.header("retry-after").trimmed().toLongLong(&ok);
    if (ok && after >= 0)
        return now.addSecs(after);
    const qint64 reset = answer.header("x-ratelimit-reset").trimmed().toLongLong(&ok);
    // The reset time counts only with the quota used up and the time still ahead; otherwise the
    // minute below applies.
    if (ok && exhausted) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(reset, Qt::UTC);
        if (at > now)
            return at;
    }
    return now.addSecs(60);
}

std::optional<QDateTime> blockedUntil(const QUrl &apiBase, const QDateTime &now)
{
    const QMutexLocker lock(&mutex);
    const auto it = blocks().constFind(keyOf(apiBase));
    if (it == blocks().cend() || *it <= now)
        return std::nullopt;
    return *it;
}

void block(const QUrl &apiBase, const QDateTime &until)
{
    const QMutexLocker lock(&mutex);
    blocks().insert(keyOf(apiBase), until);
}

} // namespace Ravelsund::GitHubRateLimit

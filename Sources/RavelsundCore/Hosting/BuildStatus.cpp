/*
 * Turns what a Git host reports about a commit into a BuildStatus and its errors into German
 * messages. A JSON body goes through parseCombined, which translates each entry's word with
 * stateFromWord; checks gathered elsewhere are folded by combined. logURL and failureText then
 * read the finished state and checks. The functions share no mutable state, so they can be called
 * in any order.
 */
#include "Hosting/BuildStatus.h"

#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BuildStatus", text);
}

std::optional<QString> stringMember(const JSONValue &object, const QString &key)
{
    const JSONValue *value = object.find(key);
    return value ? value->stringValue() : std::nullopt;
}

} // namespace

BuildStatus::HostError BuildStatus::HostError::http(int status)
{
    QString text;
    if (status == 401 || status == 403)
        text = tr("Der Git-Host verweigert den Build-Status (Token ohne Leserecht?)");
    else if (status == 404)
        text = tr("Repository oder Commit beim Git-Host nicht gefunden");
    else
        text = tr("Git-Host antwortet mit HTTP ") + QString::number(status);
    HostError error(Kind::http, text);
    // The factories set the extra field after construction, since the private constructor takes
    // just kind and message; operator== compares these fields but not the text.
    error.m_status = status;
    return error;
}

BuildStatus::HostError BuildStatus::HostError::missingPermission(const QString &permission)
{
    HostError error(Kind::missingPermission,
                    tr("Der GitHub-App fehlt das Leserecht „") + permission +
                        tr("“. In den Einstellungen der App ergänzen und in der Installation bestätigen, dann neu "
                           "anmelden."));
    error.m_permission = permission;
    return error;
}

BuildStatus::HostError BuildStatus::HostError::unexpectedResponse()
{
    return HostError(Kind::unexpectedResponse, tr("Unerwartete Antwort vom Git-Host"));
}

BuildStatus::HostError BuildStatus::HostError::rateLimited(const QDateTime &retryAt)
{
    // The message shows local wall-clock time, so 14:05 UTC reads 16:05 in a zone two hours ahead;
    // m_retryAt keeps the value as passed.
    const QString time = QLocale(QLocale::German).toString(retryAt.toLocalTime().time(), QStringLiteral("HH:mm"));
    HostError error(Kind::rateLimited,
                    tr("Der Git-Host nimmt gerade keine weiteren Anfragen an (Anfragelimit erreicht). Neuer Versuch "
                       "ab %1 Uhr.")
                        .arg(time));
    error.m_retryAt = retryAt;
    return error;
}

BuildStatus::State BuildStatus::stateFromWord(const std::optional<QString> &word)
{
    if (!word)
        return State::none;
    const QString w = word->toLower();
    if (w == QLatin1String("success") || w == QLatin1String("warning"))
        return State::success;
    if (w == QLatin1String("failure") || w == QLatin1String("error"))
        return State::failure;
    if (w == QLatin1String("pending") || w == QLatin1String("running") || w == QLatin1String("queued") ||
        w == QLatin1String("waiting"))
        return State::running;
    return State::none;
}

BuildStatus BuildStatus::combined(QList<Check> checks)
{
    BuildStatus status;
    // Needed before the folding: all_of is true for an empty list, so no checks at all would
    // otherwise count as success.
    if (checks.isEmpty())
        return status;
    const auto has = [&](State s) {
        return std::any_of(checks.cbegin(), checks.cend(), [s](const Check &c) { return c.state == s; });
    };
    const bool allPassed =
        std::all_of(checks.cbegin(), checks.cend(), [](const Check &c) { return c.state == State::success; });
    // One failure outweighs checks still running. A check with state none is neither failed nor
    // passed, so success plus none gives running.
    status.state = has(State::failure) ? State::failure : allPassed ? State::success : State::running;
    // Moved only after has and allPassed are evaluated, as both read this list.
    status.checks = std::move(checks);
    return status;
}

BuildStatus BuildStatus::parseCombined(const QByteArray &body)
{
    const JSONValue document = JSONValue::parse(body);
    if (!document.isObject())
        throw HostError::unexpectedResponse();
    QList<Check> checks;
    const JSONValue *statuses = document.find(QStringLiteral("statuses"));
    const JSONValue::Array *entries = statuses ? statuses->arrayValue() : nullptr;
    // One entry that is no object discards the whole list, and the result is then the same as for
    // a document without statuses.
    const bool allObjects = entries && std::all_of(entries->cbegin(), entries->cend(),
                                                   [](const JSONValue &e) { return e.isObject(); });
    if (allObjects) {
        for (const JSONValue &entry : *entries) {
            Check check;
            check.name = stringMember(entry, QStringLiteral("context")).value_or(QString());
            // The entry's "status" wins; "state" is read only when "status" is missing or not a
            // string.
            std::optional<QString> word = stringMember(entry, QStringLiteral("status"));
            if (!word)
                word = stringMember(entry, QStringLiteral("state"));
            check.state = stateFromWord(word);
            check.description = stringMember(entry, QStringLiteral("description")).value_or(QString());
            const QString target = stringMember(entry, QStringLiteral("target_url")).value_or(QString());
            if (!target.isEmpty()) {
                const QUrl url(target, QUrl::StrictMode);
                if (url.isValid())
                    check.url = url;
            }
            checks.append(check);
        }
    }
    BuildStatus status;
    // The document's own state is ignored when there are no entries: GitHub says "pending" for a
    // commit without statuses, which would look like a build that never ends.
    if (checks.isEmpty())
        return status;
    // Here the host's overall word counts, not a fold over the entries as in combined.
    status.state = stateFromWord(stringMember(document, QStringLiteral("state")));
    status.checks = std::move(checks);
    return status;
}

std::optional<QUrl> BuildStatus::logURL() const
{
    for (const Check &check : checks)
        if (check.state == State::failure && check.url)
            return check.url;
    // Reached only when no failed check has an address, so a list of a failed check without a page
    // and a passed one with a page gives the latter.
    for (const Check &check : checks)
        if (check.url)
            return check.url;
    return std::nullopt;
}

std::optional<QString> BuildStatus::failureText() const
{
    if (state != State::failure)
        return std::nullopt;
    QStringList lines;
    for (const Check &check : checks)
        if (check.state == State::failure)
            lines << (check.description.isEmpty() ? check.name : check.name + QStringLiteral(": ") + check.description);
    // The overall state can be failure without a failed entry, because parseCombined takes it from
    // the host's word.
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

size_t qHash(BuildStatus::State state, size_t seed)
{
    // The leading :: is required: within this namespace the name qHash finds this function, which
    // does not accept an int.
    return ::qHash(int(state), seed);
}

} // namespace Ravelsund

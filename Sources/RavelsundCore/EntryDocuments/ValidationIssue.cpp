/*
 * Reads a validation issue from JSON and puts it into words. Its path and keyword are taken from
 * the members of the same name, while message and params may stay unset. The reader's text is
 * chosen by keyword, with limits and the names of missing fields taken from params; the located
 * form puts the place in front of the plain one.
 */
#include "EntryDocuments/ValidationIssue.h"

#include "EntryDocuments/ScriptResult.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

namespace Ravelsund {

ValidationIssue ValidationIssue::fromJSON(const JSONValue &json)
{
    ValidationIssue issue;
    issue.path = ScriptResult::string(ScriptResult::member(json, "path"), "path");
    issue.keyword = ScriptResult::string(ScriptResult::member(json, "keyword"), "keyword");
    // A null message or params counts as absent.
    if (const JSONValue *message = json.find(QStringLiteral("message")); message && !message->isNull())
        issue.message = ScriptResult::string(*message, "message");
    if (const JSONValue *params = json.find(QStringLiteral("params")); params && !params->isNull())
        issue.params = *params;
    return issue;
}

std::optional<QString> ValidationIssue::field() const
{
    // For a required field missing at the top level the path is empty, so the name comes from
    // params. Otherwise the first step names the top-level field: "/nav/0/href" gives "nav".
    if (keyword == u"required" && path.isEmpty()) {
        if (params) {
            if (const JSONValue *missing = params->find(QStringLiteral("missingProperty")))
                return missing->stringValue();
        }
        return std::nullopt;
    }
    const QStringList steps = path.split(u'/', Qt::SkipEmptyParts);
    if (steps.isEmpty())
        return std::nullopt;
    return steps.first();
}

QString ValidationIssue::description() const
{
    return (path.isEmpty() ? QStringLiteral("/") : path) + u' ' + keyword + QStringLiteral(": ") +
           message.value_or(QString());
}

QString ValidationIssue::plainMessage() const
{
    // The limit as a whole number, its fraction dropped; anything that is not
    // a finite number within 64 bits counts as 0.
    qint64 limit = 0;
    if (params) {
        if (const JSONValue *value = params->find(QStringLiteral("limit"))) {
            if (auto number = value->numberValue()) {
                const double whole = std::trunc(*number);
                // The bound lies just below 2 to the power of 63, about 9.22e18, so the cast
                // cannot overflow; a limit of 12.9 has become 12 here.
                if (std::isfinite(whole) && std::fabs(whole) < 9.2e18)
                    limit = qint64(whole);
            }
        }
    }
    auto tr = [](const char *text) { return QCoreApplication::translate("ValidationIssue", text); };
    if (keyword == u"required")
        return tr("Pflichtfeld");
    if (keyword == u"maxLength")
        return tr("Höchstens %1 Zeichen").arg(limit);
    if (keyword == u"minLength")
        return limit == 1 ? tr("Darf nicht leer sein") : tr("Mindestens %1 Zeichen").arg(limit);
    if (keyword == u"pattern")
        return tr("Format passt nicht");
    if (keyword == u"enum")
        return tr("Kein erlaubter Wert");
    if (keyword == u"type")
        return tr("Falscher Typ");
    if (keyword == u"minimum" || keyword == u"exclusiveMinimum")
        return tr("Wert zu klein");
    // A keyword without a text of its own falls back to the issue's message, and without one to
    // the keyword itself.
    return message.value_or(keyword);
}

QString ValidationIssue::locatedMessage() const
{
    QStringList places;
    for (const QString &step : path.split(u'/', Qt::SkipEmptyParts)) {
        // A list index counts from 1 for the reader. An optional sign and
        // digits within 64 bits make a number; the largest one, which has no
        // successor, can only be an object's key and stays as written.
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
        bool fits = false;
        // The flag stays false without a match and on overflow, so such a step is shown as
        // written.
        const qint64 index = number.match(step).hasMatch() ? step.toLongLong(&fits) : 0;
        if (fits && index < std::numeric_limits<qint64>::max())
            places << QCoreApplication::translate("ValidationIssue", "Nr. ") + QString::number(index + 1);
        else
            places << step;
    }
    // The path ends at the object that lacks the field, so the field's name is added: "/nav/0"
    // without label gives "nav › Nr. 1 › label: Pflichtfeld".
    if (keyword == u"required" && params) {
        if (const JSONValue *missing = params->find(QStringLiteral("missingProperty"))) {
            if (const std::optional<QString> name = missing->stringValue())
                places << *name;
        }
    }
    if (places.isEmpty())
        return plainMessage();
    return places.join(QStringLiteral(" › ")) + QStringLiteral(": ") + plainMessage();
}

} // namespace Ravelsund

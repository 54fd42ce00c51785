#include "Assistant/ACPEventMapper.h"

#include "Assistant/ClaudeStream.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {

std::optional<QString> textOf(const JSONValue *value)
{
    if (value && value->isString())
        return value->stringValue();
    return std::nullopt;
}

QString capitalised(const QString &kind)
{
    QStringList words = kind.split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

} // namespace

std::vector<ClaudeEvent> ACPEventMapper::events(const JSONValue::Object &update)
{
    const JSONValue object(update);
    const std::optional<QString> kind = textOf(object.find(QStringLiteral("sessionUpdate")));
    if (!kind)
        return {};
    if (*kind == QLatin1String("agent_message_chunk")) {
        const JSONValue *content = object.find(QStringLiteral("content"));
        if (!content || textOf(content->find(QStringLiteral("type"))) != QStringLiteral("text"))
            return {};
        const std::optional<QString> text = textOf(content->find(QStringLiteral("text")));
        if (!text || text->isEmpty())
            return {};
        m_pendingText += *text;
        return {ClaudeEvent::textDelta(*text)};
    }
    if (*kind == QLatin1String("tool_call") || *kind == QLatin1String("tool_call_update"))
        return toolEvents(object);
    return {};
}

std::vector<ClaudeEvent> ACPEventMapper::toolEvents(const JSONValue &update)
{
    const std::optional<QString> id = textOf(update.find(QStringLiteral("toolCallId")));
    if (!id)
        return {};
    if (auto kind = textOf(update.find(QStringLiteral("kind"))))
        m_kinds.insert(*id, *kind);
    if (auto title = textOf(update.find(QStringLiteral("title"))))
        m_titles.insert(*id, *title);
    if (m_reported.contains(*id))
        return {};

    const JSONValue *raw = update.find(QStringLiteral("rawInput"));
    const JSONValue::Object rawInput = raw && raw->isObject() ? *raw->objectValue() : JSONValue::Object();
    const std::optional<QString> status = textOf(update.find(QStringLiteral("status")));
    if (rawInput.empty() && status != QStringLiteral("completed") && status != QStringLiteral("failed"))
        return {};

    m_reported.insert(*id);
    const QString detail = rawInput.empty() ? m_titles.value(*id) : ClaudeStream::detail(rawInput, m_root);
    const std::optional<QString> kind = m_kinds.contains(*id) ? std::optional<QString>(m_kinds.value(*id))
                                                              : std::nullopt;
    std::vector<ClaudeEvent> events = flush();
    events.push_back(ClaudeEvent::tool(*id, name(kind, rawInput), detail));
    return events;
}

std::vector<ClaudeEvent> ACPEventMapper::finished(const JSONValue::Object &response,
                                                  const std::optional<QString> &session)
{
    std::vector<ClaudeEvent> events = flush();
    const JSONValue object(response);
    const JSONValue *error = object.find(QStringLiteral("error"));
    if (error && error->isObject()) {
        events.push_back(ClaudeEvent::finished(
            false, textOf(error->find(QStringLiteral("message"))).value_or(QString()), session, std::nullopt));
        return events;
    }
    QString stopReason = QStringLiteral("end_turn");
    const JSONValue *result = object.find(QStringLiteral("result"));
    if (result && result->isObject()) {
        if (auto reason = textOf(result->find(QStringLiteral("stopReason"))))
            stopReason = *reason;
    }
    bool ok = false;
    QString message;
    if (stopReason == QLatin1String("end_turn") || stopReason == QLatin1String("cancelled")
        || stopReason == QLatin1String("max_tokens")) {
        ok = true;
    } else if (stopReason == QLatin1String("refusal")) {
        message = QCoreApplication::translate("ACPEventMapper", "Claude hat den Auftrag abgelehnt.");
    } else if (stopReason == QLatin1String("max_turn_requests")) {
        message = QCoreApplication::translate("ACPEventMapper", "Claude hat das Limit an Schritten erreicht.");
    }
    events.push_back(ClaudeEvent::finished(ok, message, session, std::nullopt));
    return events;
}

std::vector<ClaudeEvent> ACPEventMapper::flush()
{
    if (m_pendingText.isEmpty())
        return {};
    std::vector<ClaudeEvent> events{ClaudeEvent::text(m_pendingText)};
    m_pendingText.clear();
    return events;
}

QString ACPEventMapper::name(const std::optional<QString> &kind, const JSONValue::Object &raw)
{
    if (!kind)
        return QStringLiteral("Tool");
    if (*kind == QLatin1String("execute"))
        return QStringLiteral("Bash");
    if (*kind == QLatin1String("edit"))
        return raw.count(QStringLiteral("content")) ? QStringLiteral("Write") : QStringLiteral("Edit");
    if (*kind == QLatin1String("read"))
        return QStringLiteral("Read");
    if (*kind == QLatin1String("search"))
        return raw.count(QStringLiteral("pattern")) ? QStringLiteral("Grep") : QStringLiteral("Glob");
    return capitalised(*kind);
}

} // namespace Ravelsund

#pragma once

#include "Assistant/ClaudeEvent.h"
#include "ProjectModel/JSONValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund {

// Turns the "session/update" notifications of one prompt and the prompt's
// response into the events the command-line program's stream gives: answer
// text piece by piece and then whole, one tool row per tool call, one
// closing finished event.
class ACPEventMapper
{
public:
    explicit ACPEventMapper(std::optional<QString> root = std::nullopt) : m_root(std::move(root)) {}

    // The events of the "update" object of one notification.
    std::vector<ClaudeEvent> events(const JSONValue::Object &update);
    // The pending answer text, then exactly one finished event.
    std::vector<ClaudeEvent> finished(const JSONValue::Object &response, const std::optional<QString> &session);
    // A text event with the pending answer text, when there is any.
    std::vector<ClaudeEvent> flush();

    // The tool name the transcript knows from the command-line program.
    static QString name(const std::optional<QString> &kind, const JSONValue::Object &raw);

private:
    std::vector<ClaudeEvent> toolEvents(const JSONValue &update);

    std::optional<QString> m_root;
    QString m_pendingText;
    QHash<QString, QString> m_kinds;
    QHash<QString, QString> m_titles;
    QSet<QString> m_reported;
};

} // namespace Ravelsund

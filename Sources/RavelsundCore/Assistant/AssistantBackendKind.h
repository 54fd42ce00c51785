#pragma once

#include <QList>
#include <QString>

namespace Ravelsund {

// Which backend the assistant talks through: an Agent Client Protocol agent
// kept running between prompts, or the Claude Code command-line program
// started per prompt. Stored under the setting "claude.backend".
enum class AssistantBackendKind { acp, cli };

namespace AssistantBackendKinds {

// Every kind, in the order the settings offer them.
QList<AssistantBackendKind> all();
// The setting's key and its default raw value.
QString settingsKey();
QString defaultValue();
// The kind chosen now: exactly "cli" selects the command line, any other
// text and no value the ACP agent. Read anew on every call.
AssistantBackendKind selected();
// The kind of a stored raw value, by the same rule.
AssistantBackendKind fromStored(const QString &raw);

} // namespace AssistantBackendKinds

QString toString(AssistantBackendKind kind);
// The title the settings show.
QString title(AssistantBackendKind kind);

} // namespace Ravelsund

#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// How much the user lets the assistant do on its own: ask before anything
// outside the safe rules, refuse it (strict), or allow everything (free).
// Stored under the setting "claude.access" by its raw value.
enum class AgentAccess { ask, strict, free };

QString toString(AgentAccess access);
// The access mode of a raw value; nothing for any other text.
std::optional<AgentAccess> agentAccessFromString(const QString &raw);

} // namespace Ravelsund

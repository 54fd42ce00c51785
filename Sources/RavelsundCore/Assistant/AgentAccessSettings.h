#pragma once

#include "Assistant/AgentAccess.h"

#include <QString>

namespace Ravelsund::AgentAccessSettings {

// The setting's key ("claude.access") and its default raw value ("ask").
QString settingsKey();
QString defaultValue();
// The access mode chosen now: "ask", "strict" or "free"; no value and any
// other text give ask. Read anew on every call.
AgentAccess current();

} // namespace Ravelsund::AgentAccessSettings

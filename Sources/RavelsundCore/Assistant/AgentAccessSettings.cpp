/*
 * Turns the stored setting into an access mode, falling back to ask.
 */
#include "Assistant/AgentAccessSettings.h"

#include <QSettings>

namespace Ravelsund::AgentAccessSettings {

QString settingsKey()
{
    return QStringLiteral("claude.access");
}

QString defaultValue()
{
    return QStringLiteral("ask");
}

AgentAccess current()
{
    // This fallback is independent of defaultValue(); change both together.
    return agentAccessFromString(QSettings().value(settingsKey()).toString()).value_or(AgentAccess::ask);
}

} // namespace Ravelsund::AgentAccessSettings

#include "Assistant/AgentAccess.h"

namespace Ravelsund {

QString toString(AgentAccess access)
{
    switch (access) {
    case AgentAccess::ask:
        return QStringLiteral("ask");
    case AgentAccess::strict:
        return QStringLiteral("strict");
    case AgentAccess::free:
        return QStringLiteral("free");
    }
    return QString();
}

std::optional<AgentAccess> agentAccessFromString(const QString &raw)
{
    for (AgentAccess access : {AgentAccess::ask, AgentAccess::strict, AgentAccess::free}) {
        if (toString(access) == raw)
            return access;
    }
    return std::nullopt;
}

} // namespace Ravelsund

#pragma once

#include <QString>

namespace Ravelsund::ClaudeLinks {

// Where the Claude Code program's installation is described; named where the
// program is missing and linked from the assistant's settings.
inline QString setupGuide()
{
    return QStringLiteral("https://docs.anthropic.com/de/docs/claude-code/setup");
}

} // namespace Ravelsund::ClaudeLinks

#pragma once

#include "Platform/AlertRequest.h"
#include "Assistant/ClaudeSession.h"

class QWidget;

namespace Ravelsund::AgentInstallQuestion {

// The question asked before the ACP agent is installed into the data folder.
AlertRequest request();
// Asks it in the window (through the dialog presenter); true for
// "Installieren".
ClaudeSession::InstallConsent consent(QWidget *window);

} // namespace Ravelsund::AgentInstallQuestion

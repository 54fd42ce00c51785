#pragma once

#include "Assistant/AssistantContext.h"
#include "Assistant/ClaudeEvent.h"

#include <QCoroTask>
#include <functional>

namespace Ravelsund {

// What the conversation needs of an agent: one prompt run to its end, a
// running prompt stopped, and the agent's side of the conversation forgotten.
// Events and permission questions arrive on the GUI thread while a run waits.
class AssistantBackend
{
public:
    using Emit = std::function<void(const ClaudeEvent &)>;

    virtual ~AssistantBackend() = default;

    // Runs one prompt; returns when it is over. Throws AssistantFailure (or
    // the error of the step that failed) when the run could not be made.
    virtual QCoro::Task<> run(QString prompt, AssistantContext context, Emit report) = 0;
    // Asks a running prompt to stop; returns at once.
    virtual void cancel() = 0;
    // Ends the conversation, so that the next run starts afresh.
    virtual void reset() = 0;
};

} // namespace Ravelsund

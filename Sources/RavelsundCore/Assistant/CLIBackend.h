#pragma once

#include "Assistant/AssistantBackend.h"
#include "Assistant/AssistantContext.h"
#include "Assistant/ClaudeEvent.h"
#include "Tooling/ChildProcess.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace Ravelsund {

// Runs the Claude Code command-line program once per prompt: the prompt on
// its standard input, its stream-json output read into events, its session
// carried on to the next prompt.
class CLIBackend : public QObject, public AssistantBackend
{
    Q_OBJECT

public:
    explicit CLIBackend(QString executable, QObject *parent = nullptr);
    ~CLIBackend() override;

    // One prompt, one process. Throws AssistantFailure when the program
    // cannot start or ends with a status other than 0.
    QCoro::Task<> run(QString prompt, AssistantContext context, Emit report) override;
    // Ends a running program and its process group; the run then fails
    // with its status.
    void cancel() override;
    // As cancel, and the next run starts a new session.
    void reset() override;

    // The longest output line kept whole (an event may carry a picture).
    static constexpr qsizetype lineBound = 64 * 1024 * 1024;

    const std::optional<QString> &sessionID() const { return m_sessionID; }

private:
    QString m_executable;
    std::optional<QString> m_sessionID;
    QPointer<ChildProcess> m_process;
    // The user's "always" answers of this conversation.
    std::shared_ptr<QSet<QString>> m_remembered = std::make_shared<QSet<QString>>();
};

} // namespace Ravelsund

#pragma once

#include "Assistant/AssistantBackend.h"
#include "Assistant/AssistantContext.h"
#include "Assistant/ClaudeEvent.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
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
    // Tells a running program to end; the run then fails with its status.
    void cancel() override;
    // As cancel, and the next run starts a new session.
    void reset() override;

    const std::optional<QString> &sessionID() const { return m_sessionID; }

private:
    QString m_executable;
    std::optional<QString> m_sessionID;
    QPointer<QProcess> m_process;
    // The user's "always" answers of this conversation.
    std::shared_ptr<QSet<QString>> m_remembered = std::make_shared<QSet<QString>>();
};

} // namespace Ravelsund

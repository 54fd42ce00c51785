#pragma once

#include "Assistant/ACPConnection.h"
#include "Assistant/AgentAccess.h"
#include "Assistant/AssistantBackend.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace Ravelsund {

// Talks to the Agent Client Protocol agent installed in the application's
// data folder. The agent and its session stay alive from prompt to prompt
// while the site folder, the scope, the model and the access mode stay the
// same; the conversation's instructions go out once, before the first prompt
// of a session.
class ACPBackend : public QObject, public AssistantBackend
{
    Q_OBJECT

public:
    // Asks the user once before the agent is installed; true to install.
    using InstallConsent = std::function<QCoro::Task<bool>()>;

    explicit ACPBackend(InstallConsent consent, QObject *parent = nullptr);
    ~ACPBackend() override;

    QCoro::Task<> run(QString prompt, AssistantContext context, Emit report) override;
    void cancel() override;
    void reset() override;

    // The connection key of a run: root, scope, model and access mode.
    static QString connectionKey(const AssistantContext &context, AgentAccess access);
    // The text of a prompt, with the instructions in front when they were
    // not sent yet on this connection.
    static QString preamble(const QString &systemPrompt, const QString &prompt);

    bool hasConnection() const { return m_connection != nullptr; }

private:
    QCoro::Task<ACPConnection *> ensureConnection(AssistantContext context, Emit report);
    // Installs the agent when its folder lacks the bundled lockfile; throws
    // AssistantFailure when that is declined or fails.
    QCoro::Task<> ensureInstalled(QString folder);

    void dropRetired();

    InstallConsent m_consent;
    std::vector<QPointer<ACPConnection>> m_retired; // closed, deleted when no run waits
    int m_running = 0;
    QPointer<ACPConnection> m_connection;
    std::optional<QString> m_sessionKey;
    bool m_sentPreamble = false;
    std::stop_source m_stop; // ends a running install
};

} // namespace Ravelsund

#pragma once

#include "Assistant/ACP.h"
#include "Assistant/ACPEventMapper.h"
#include "Assistant/ACPTransport.h"
#include "Assistant/AgentPolicy.h"
#include "Assistant/AskChoice.h"
#include "Assistant/AskRequest.h"
#include "Assistant/ClaudeEvent.h"
#include "Foundation/Error.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

template <class T> class QPromise;

namespace Ravelsund {

// The client end of one Agent Client Protocol agent: opens a session, sends
// prompts and reports what the agent does as events, answers the agent's
// permission requests through the policy and, where it asks, the user.
// Lives on the GUI thread.
class ACPConnection : public QObject
{
    Q_OBJECT

public:
    struct Timeouts
    {
        std::chrono::milliseconds initialize;
        std::chrono::milliseconds session;
        std::chrono::milliseconds quick;
    };

    class Failure : public Error
    {
    public:
        using Error::Error;
    };

    using Ask = std::function<QCoro::Task<AskChoice>(AskRequest)>;
    using Emit = std::function<void(const ClaudeEvent &)>;

    ACPConnection(std::unique_ptr<ACPTransport> transport, Timeouts timeouts, QObject *parent = nullptr);
    ~ACPConnection() override;

    // Initialises the agent and opens a session in the asking mode; gives the
    // session identifier. Throws Failure; a failure leaves the connection closed.
    QCoro::Task<QString> start(const QString &root, const QString &model, const QString &clientName,
                               AgentPolicy::Access access);
    // Same with the temporary folder given instead of the system's. Taken
    // by value: the session is set up after the caller's arguments are gone.
    QCoro::Task<QString> start(QString root, QString model, QString clientName, AgentPolicy::Access access,
                               QString tempDirectory);

    // Sends one prompt; every outcome arrives through report, last of all one
    // finished event. Never throws.
    QCoro::Task<> prompt(JSONValue::Array blocks, QString root, AgentPolicy policy, Ask ask, Emit report);

    // Asks the agent to stop the running prompt.
    void cancel();
    // Ends the agent and the connection for good.
    void close();

    bool isAlive() const;
    const std::optional<QString> &sessionID() const { return m_sessionID; }
    ACPTransport &transport() { return *m_transport; }

private:
    using Promise = QPromise<JSONValue::Object>;

    QCoro::Task<JSONValue::Object> call(QString method, JSONValue::Object params,
                                        std::optional<std::chrono::milliseconds> timeout);
    void check(const JSONValue::Object &response, const QString &step);
    [[noreturn]] void fail(const QString &message);
    void handle(const QString &line);
    void answer(const QString &method, const JSONValue::Object &params, const JSONValue &id);
    QCoro::Task<> askUser(JSONValue id, ACP::Permission permission, AgentPolicy::Decision decision);
    void finish(const JSONValue &id, const ACP::Permission &permission, const AgentPolicy::Decision &decision);
    void complete(qint64 id, const JSONValue::Object &response);
    void send(const JSONValue::Object &message);
    void connectionClosed();

    std::unique_ptr<ACPTransport> m_transport;
    Timeouts m_timeouts;
    qint64 m_nextID = 0;
    std::map<qint64, std::shared_ptr<Promise>> m_pending;
    std::unique_ptr<ACPEventMapper> m_mapper;
    std::optional<AgentPolicy> m_policy;
    Ask m_ask;
    QSet<QString> m_remembered;
    Emit m_emit;
    bool m_closed = false;
    std::optional<QString> m_sessionID;
};

} // namespace Ravelsund

#include "Assistant/ACPConnection.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace Ravelsund {

namespace {

constexpr int closedCode = -32000;
constexpr int unsupportedCode = -32601;

QString tr(const char *text)
{
    return QCoreApplication::translate("ACPConnection", text);
}

QString closingMessage()
{
    return tr("Der ACP-Agent wurde beendet.");
}

const JSONValue *errorObject(const JSONValue::Object &response)
{
    const auto it = response.find(QStringLiteral("error"));
    return it != response.end() && it->second.isObject() ? &it->second : nullptr;
}

} // namespace

ACPConnection::ACPConnection(std::unique_ptr<ACPTransport> transport, Timeouts timeouts, QObject *parent)
    : QObject(parent), m_transport(std::move(transport)), m_timeouts(timeouts),
      m_mapper(std::make_unique<ACPEventMapper>())
{
    QPointer<ACPConnection> self(this);
    m_transport->onLine = [self](const QString &line) {
        if (self)
            self->handle(line);
    };
    m_transport->onClose = [self] {
        if (self)
            self->connectionClosed();
    };
}

ACPConnection::~ACPConnection()
{
    m_transport->onLine = nullptr;
    m_transport->onClose = nullptr;
    m_emit = nullptr;
    connectionClosed();
}

bool ACPConnection::isAlive() const
{
    return !m_closed && m_transport->isRunning();
}

QCoro::Task<QString> ACPConnection::start(const QString &root, const QString &model, const QString &clientName,
                                          AgentPolicy::Access access)
{
    return start(root, model, clientName, access, QDir::tempPath());
}

QCoro::Task<QString> ACPConnection::start(QString root, QString model, QString clientName,
                                          AgentPolicy::Access access, QString tempDirectory)
{
    QPointer<ACPConnection> self(this);
    // Parameters are built before each co_await: g++ 12 cannot keep brace
    // lists alive across a suspension.
    JSONValue::Object params = ACP::initializeParams(clientName, QStringLiteral("1"));
    const JSONValue::Object initialized = co_await call(QStringLiteral("initialize"), params, m_timeouts.initialize);
    if (!self)
        throw Failure(closingMessage());
    check(initialized, tr("Verbindung zum ACP-Agenten"));

    const QString resolved = QFileInfo(root).canonicalFilePath();
    params = JSONValue::Object();
    params[QStringLiteral("cwd")] = resolved.isEmpty() ? root : resolved;
    params[QStringLiteral("mcpServers")] = JSONValue::Array();
    params[QStringLiteral("_meta")] = ACP::claudeSessionMeta(tempDirectory, access);
    const JSONValue::Object created = co_await call(QStringLiteral("session/new"), params, m_timeouts.session);
    if (!self)
        throw Failure(closingMessage());
    check(created, tr("Sitzung beim ACP-Agenten"));

    std::optional<QString> session;
    const auto result = created.find(QStringLiteral("result"));
    if (result != created.end()) {
        if (const JSONValue *id = result->second.find(QStringLiteral("sessionId")); id && id->isString())
            session = id->stringValue();
    }
    if (!session)
        fail(tr("Der ACP-Agent lieferte keine Sitzung."));

    params = JSONValue::Object();
    params[QStringLiteral("sessionId")] = *session;
    params[QStringLiteral("modeId")] = ACP::askingMode;
    const JSONValue::Object mode = co_await call(QStringLiteral("session/set_mode"), params, m_timeouts.quick);
    if (!self)
        throw Failure(closingMessage());
    if (mode.count(QStringLiteral("error")))
        fail(tr("Der ACP-Agent lässt sich nicht auf „nachfragen“ stellen; ohne das kann Ravelsund seine Rechte nicht "
                "prüfen."));

    if (!model.isEmpty()) {
        // An agent that cannot switch models stays on its default one.
        params = JSONValue::Object();
        params[QStringLiteral("sessionId")] = *session;
        params[QStringLiteral("configId")] = QStringLiteral("model");
        params[QStringLiteral("value")] = model;
        co_await call(QStringLiteral("session/set_config_option"), params, m_timeouts.quick);
        if (!self)
            throw Failure(closingMessage());
    }
    if (!m_closed)
        m_sessionID = session;
    co_return *session;
}

QCoro::Task<> ACPConnection::prompt(JSONValue::Array blocks, QString root, AgentPolicy policy, Ask ask, Emit report)
{
    if (!m_sessionID || m_closed || !m_transport->isRunning()) {
        report(ClaudeEvent::finished(false, tr("Der ACP-Agent läuft nicht.")));
        co_return;
    }
    const std::optional<QString> session = m_sessionID;
    m_policy = std::move(policy);
    m_ask = std::move(ask);
    m_mapper = std::make_unique<ACPEventMapper>(root);
    m_emit = report;

    QPointer<ACPConnection> self(this);
    JSONValue::Object params;
    params[QStringLiteral("sessionId")] = *session;
    params[QStringLiteral("prompt")] = JSONValue(std::move(blocks));
    const JSONValue::Object response = co_await call(QStringLiteral("session/prompt"), params, std::nullopt);
    if (!self) {
        report(ClaudeEvent::finished(false, closingMessage(), session));
        co_return;
    }
    for (const ClaudeEvent &event : m_mapper->finished(response, session))
        report(event);
    m_emit = nullptr;
}

void ACPConnection::cancel()
{
    if (m_sessionID)
        send(ACP::notification(QStringLiteral("session/cancel"), {{QStringLiteral("sessionId"), *m_sessionID}}));
}

void ACPConnection::close()
{
    m_transport->close();
    connectionClosed();
}

QCoro::Task<JSONValue::Object> ACPConnection::call(QString method, JSONValue::Object params,
                                                   std::optional<std::chrono::milliseconds> timeout)
{
    const qint64 id = ++m_nextID;
    if (m_closed)
        co_return ACP::error(JSONValue(id), closedCode, closingMessage());

    auto promise = std::make_shared<Promise>();
    promise->start();
    QFuture<JSONValue::Object> future = promise->future();
    m_pending.emplace(id, promise);
    send(ACP::request(id, method, params));
    if (timeout) {
        QTimer::singleShot(*timeout, this, [this, id, method] {
            complete(id, ACP::error(JSONValue(id), closedCode, tr("Zeitüberschreitung bei ") + method));
        });
    }
    co_return co_await future;
}

void ACPConnection::complete(qint64 id, const JSONValue::Object &response)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const std::shared_ptr<Promise> promise = it->second;
    m_pending.erase(it);
    promise->addResult(response);
    promise->finish();
}

void ACPConnection::check(const JSONValue::Object &response, const QString &step)
{
    const JSONValue *error = errorObject(response);
    if (!error)
        return;
    const QString diagnostics = m_transport->diagnostics().trimmed();
    m_transport->close();
    connectionClosed();
    const JSONValue *message = error->find(QStringLiteral("message"));
    QString text = step + QStringLiteral(": ")
                   + (message && message->isString() ? *message->stringValue() : tr("Fehler"));
    if (!diagnostics.isEmpty())
        text += u'\n' + diagnostics.right(500);
    throw Failure(text);
}

void ACPConnection::fail(const QString &message)
{
    m_transport->close();
    connectionClosed();
    throw Failure(message);
}

void ACPConnection::handle(const QString &line)
{
    if (m_closed)
        return;
    const std::optional<JSONValue::Object> message = ACP::parse(line);
    if (!message)
        return;
    const JSONValue object(*message);
    const JSONValue *method = object.find(QStringLiteral("method"));
    const JSONValue *id = object.find(QStringLiteral("id"));
    const JSONValue *params = object.find(QStringLiteral("params"));

    if (method && method->isString() && id) {
        answer(*method->stringValue(), params && params->isObject() ? *params->objectValue() : JSONValue::Object(),
               *id);
        return;
    }
    if (method && method->isString()) {
        if (*method->stringValue() != QLatin1String("session/update") || !params)
            return;
        const JSONValue *update = params->find(QStringLiteral("update"));
        if (!params->isObject() || !update || !update->isObject())
            return;
        for (const ClaudeEvent &event : m_mapper->events(*update->objectValue())) {
            if (m_emit)
                m_emit(event);
        }
        return;
    }
    if (id) {
        if (const std::optional<qint64> number = ACP::integerID(*id); number && id->isNumber())
            complete(*number, *message);
    }
}

void ACPConnection::answer(const QString &method, const JSONValue::Object &params, const JSONValue &id)
{
    const std::optional<ACP::Permission> permission = method == QLatin1String("session/request_permission")
                                                          ? ACP::permission(params)
                                                          : std::nullopt;
    if (!permission) {
        send(ACP::error(id, unsupportedCode, QStringLiteral("nicht unterstützt")));
        return;
    }
    const AgentPolicy::Decision decision =
        m_policy ? m_policy->decide(permission->request) : AgentPolicy::Decision::reject(tr("Keine Richtlinie."));
    if (decision.kind != AgentPolicy::Decision::Kind::ask) {
        finish(id, *permission, decision);
        return;
    }
    const std::optional<QString> key = AgentPolicy::rememberKey(permission->request);
    if (key && m_remembered.contains(*key)) {
        finish(id, *permission, AgentPolicy::Decision::allow());
        return;
    }
    // The question runs on its own; further lines are handled meanwhile.
    askUser(id, *permission, decision);
}

QCoro::Task<> ACPConnection::askUser(JSONValue id, ACP::Permission permission, AgentPolicy::Decision decision)
{
    QPointer<ACPConnection> self(this);
    const AgentPolicy::Decision refused = AgentPolicy::Decision::reject(tr("Du hast abgelehnt."));
    if (!m_ask) {
        finish(id, permission, refused);
        co_return;
    }
    const std::optional<QString> key = AgentPolicy::rememberKey(permission.request);
    const AgentPolicy::Request &request = permission.request;
    const AskRequest question{request.kind,
                              request.command ? *request.command : (request.paths + request.unknownPaths).join(u'\n'),
                              decision.message, key.has_value(), AgentPolicy::rememberScope(request)};
    AskChoice choice = AskChoice::reject;
    try {
        const Ask ask = m_ask;
        choice = co_await ask(question);
    } catch (...) {
        choice = AskChoice::reject;
    }
    if (!self)
        co_return;
    switch (choice) {
    case AskChoice::reject:
        finish(id, permission, refused);
        break;
    case AskChoice::allowAlways:
        if (key)
            m_remembered.insert(*key);
        finish(id, permission, AgentPolicy::Decision::allow());
        break;
    case AskChoice::allowOnce:
        finish(id, permission, AgentPolicy::Decision::allow());
        break;
    }
}

void ACPConnection::finish(const JSONValue &id, const ACP::Permission &permission,
                           const AgentPolicy::Decision &decision)
{
    send(ACP::result(id, ACP::outcome(decision, permission.options)));
    if (decision.isAllowed() || !m_emit)
        return;
    m_emit(ClaudeEvent::denied(permission.toolCallID,
                               permission.name.isEmpty() ? permission.request.kind : permission.name));
    if (m_emit)
        m_emit(ClaudeEvent::note(decision.message));
}

void ACPConnection::send(const JSONValue::Object &message)
{
    if (!m_closed)
        m_transport->send(ACP::encode(message));
}

void ACPConnection::connectionClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    m_sessionID.reset();
    std::map<qint64, std::shared_ptr<Promise>> pending;
    pending.swap(m_pending);
    for (auto &[id, promise] : pending) {
        promise->addResult(ACP::error(JSONValue(id), closedCode, closingMessage()));
        promise->finish();
    }
}

} // namespace Ravelsund

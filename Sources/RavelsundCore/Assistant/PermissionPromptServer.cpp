/*
 * Runs a small HTTP server on the loopback address that speaks JSON-RPC as a Model Context
 * Protocol server and offers one tool, which decides whether another tool may run.
 * Http::handleRequest() checks path, key and HTTP method in that order before it parses the body,
 * and answers the simple methods at once. A tools/call goes through m_launch into the coroutine
 * answerCall(), which waits for m_judge and replies later on the same connection. listen() has to
 * succeed before mcpConfig() is read, since the configuration carries the chosen port and the key.
 */
#include "Assistant/PermissionPromptServer.h"

#include <QtHttpServer/QAbstractHttpServer>
#include <QHostAddress>
#include <QtHttpServer/QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace Ravelsund {

namespace {

// The answer to a client that names no version; otherwise initialize returns the client's own.
constexpr auto protocolVersion = "2025-03-26";

QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    // Stands for 405, the one other status passed to respond().
    default:
        return "Method Not Allowed";
    }
}

// One HTTP response, written straight to the connection (which may still
// carry further requests).
void respond(QTcpSocket *socket, int status, const QByteArray &json = QByteArray())
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    if (!json.isEmpty())
        head += "Content-Type: application/json\r\n";
    if (status == 405)
        head += "Allow: POST\r\n";
    // Sent for an empty body too: on a connection that stays open, the length tells the client
    // where the response ends.
    head += "Content-Length: " + QByteArray::number(json.size()) + "\r\n\r\n";
    socket->write(head + json);
}

// The id goes back with the JSON type it came in, number or string, so that the client can match
// the answer to its request.
QByteArray rpcResult(const QJsonValue &id, const QJsonObject &result)
{
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}).toJson(QJsonDocument::Compact);
}

QByteArray rpcError(const QJsonValue &id, int code, const QString &message)
{
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", id},
                                     {"error", QJsonObject{{"code", code}, {"message", message}}}})
        .toJson(QJsonDocument::Compact);
}

// Compares without stopping at the first difference.
bool sameKey(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects differing bits over the full length; it stays 0 only if each pair of bytes is
    // equal.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

class PermissionPromptServer::Http final : public QAbstractHttpServer
{
public:
    // A plain pointer is enough: the owner holds this object in m_http.
    explicit Http(PermissionPromptServer *owner) : m_owner(owner) {}

protected:
    // Returns true on each path, because the response is either written already or left to
    // answerCall().
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (request.url().path() != QLatin1String("/mcp")) {
            respond(socket, 404);
            return true;
        }
        // A request without the header yields an empty value, fails on length and gets 401.
        if (!sameKey(request.value("authorization"), "Bearer " + m_owner->m_key)) {
            respond(socket, 401);
            return true;
        }
        // No stream of server messages: every answer comes with its request.
        if (request.method() != QHttpServerRequest::Method::Post) {
            respond(socket, 405);
            return true;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
        // A JSON array is refused like broken JSON, so batches are not taken. The id in the error
        // is null, as none could be read.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            respond(socket, 400, rpcError(QJsonValue(), -32700, QStringLiteral("Parse error")));
            return true;
        }
        const QJsonObject message = document.object();
        const QString method = message.value("method").toString();
        // Without an id there is nothing to answer, so the method is not looked at; even a
        // tools/call sent this way starts no decision.
        if (!message.contains("id")) {
            // A notification ("notifications/initialized", …) or a response.
            respond(socket, 202);
            return true;
        }
        const QJsonValue id = message.value("id");
        const QJsonObject params = message.value("params").toObject();
        if (method == QLatin1String("initialize")) {
            respond(socket, 200,
                    rpcResult(id, QJsonObject{{"protocolVersion", params.value("protocolVersion").toString(
                                                                      QString::fromLatin1(protocolVersion))},
                                              {"capabilities", QJsonObject{{"tools", QJsonObject()}}},
                                              {"serverInfo", QJsonObject{{"name", serverName()}, {"version", "1"}}}}));
        } else if (method == QLatin1String("ping")) {
            respond(socket, 200, rpcResult(id, QJsonObject()));
        } else if (method == QLatin1String("tools/list")) {
            // tool_use_id is declared because a client may send it, but it is neither required nor
            // read.
            const QJsonObject schema{
                {"type", "object"},
                {"properties", QJsonObject{{"tool_name", QJsonObject{{"type", "string"}}},
                                           {"input", QJsonObject{{"type", "object"}}},
                                           {"tool_use_id", QJsonObject{{"type", "string"}}}}},
                {"required", QJsonArray{"tool_name", "input"}}};
            const QJsonObject tool{{"name", toolName()},
                                   {"description", "Entscheidet, ob ein Werkzeug laufen darf."},
                                   {"inputSchema", schema}};
            respond(socket, 200, rpcResult(id, QJsonObject{{"tools", QJsonArray{tool}}}));
        } else if (method == QLatin1String("tools/call") && params.value("name").toString() == toolName()) {
            const QJsonObject arguments = params.value("arguments").toObject();
            // An input that is missing or no object becomes an empty object.
            JSONValue input = JSONValue::fromQJsonValue(arguments.value("input").toObject());
            // The connection may close while the decision is pending. QPointer turns null once the
            // socket is deleted, and the check of the state covers one that still exists but is
            // disconnected.
            QPointer<QTcpSocket> connection(socket);
            // The judge may ask the user: the answer is written when it comes,
            // if the program still waits for it.
            m_owner->m_launch(m_owner->answerCall(id, arguments.value("tool_name").toString(), std::move(input),
                                                  [connection](QByteArray body) {
                                                      if (connection
                                                          && connection->state() == QAbstractSocket::ConnectedState)
                                                          respond(connection, 200, body);
                                                  }));
        } else {
            // A tools/call for a different tool name ends here too. The HTTP exchange itself
            // succeeded, so the status stays 200 and the error is in the body.
            respond(socket, 200, rpcError(id, -32601, QStringLiteral("Method not found")));
        }
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override { respond(socket, 404); }

private:
    PermissionPromptServer *m_owner;
};

// Http merely stores the pointer here, so it can be handed over before this object is complete.
PermissionPromptServer::PermissionPromptServer(Judge judge, Launch launch, QObject *parent)
    : QObject(parent), m_judge(std::move(judge)), m_launch(std::move(launch)), m_http(std::make_unique<Http>(this))
{
    // 32 random bytes, filled as eight 32-bit numbers, become 64 hexadecimal characters that fit
    // into a header unchanged. Each server object has its own key.
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + key.size()));
    m_key = key.toHex();
}

// Defined here because the unique_ptr needs the complete Http type to delete it.
PermissionPromptServer::~PermissionPromptServer() = default;

bool PermissionPromptServer::listen()
{
    // Port 0 lets the system choose a free one; the return value is the port, or 0 on failure.
    return m_http->listen(QHostAddress::LocalHost, 0) != 0;
}

// Gives 0 as long as the server is not listening.
quint16 PermissionPromptServer::port() const
{
    const QList<quint16> ports = m_http->serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
}

// The returned text contains the key, so whoever reads it can call the server.
QString PermissionPromptServer::mcpConfig() const
{
    const QJsonObject server{
        {"type", "http"},
        {"url", QStringLiteral("http://127.0.0.1:%1/mcp").arg(port())},
        {"headers", QJsonObject{{"Authorization", QString::fromLatin1("Bearer " + m_key)}}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"mcpServers", QJsonObject{{serverName(), server}}}})
                                 .toJson(QJsonDocument::Compact));
}

QString PermissionPromptServer::serverName()
{
    return QStringLiteral("ravelsund");
}

QString PermissionPromptServer::toolName()
{
    return QStringLiteral("berechtigung");
}

// The parameters are taken by value: they live in the coroutine's frame, while references could
// dangle once it is suspended.
QCoro::Task<> PermissionPromptServer::answerCall(QJsonValue id, QString toolName, JSONValue input,
                                                 std::function<void(QByteArray)> reply)
{
    // The server may be destroyed during the wait, so members are not touched afterwards unless
    // self still holds.
    QPointer<PermissionPromptServer> self(this);
    std::optional<QString> refusal = tr("Keine Entscheidung.");
    std::exception_ptr failure;
    try {
        // A copy in the frame keeps the function object alive until judging is done, even if the
        // server and its m_judge go first.
        const Judge judge = m_judge;
        QCoro::Task<std::optional<QString>> judging = judge(toolName, input);
        refusal = co_await std::move(judging);
    } catch (...) {
        // The program waits for an answer also when judging failed: the
        // tool use is refused, and the error goes to whoever launched the
        // call.
        failure = std::current_exception();
        refusal = tr("Keine Entscheidung.");
    }
    if (self) {
        QJsonObject answer;
        // A value is the reason for refusing; an empty optional means consent, and the input goes
        // back as it was received.
        if (refusal) {
            answer = {{"behavior", "deny"}, {"message", *refusal}};
        } else {
            answer = {{"behavior", "allow"}, {"updatedInput", input.toQJsonValue().toObject()}};
        }
        // The decision travels as JSON text inside the JSON result, so the client parses it a
        // second time.
        const QJsonObject result{
            {"content", QJsonArray{QJsonObject{{"type", "text"},
                                                {"text", QString::fromUtf8(QJsonDocument(answer).toJson(
                                                             QJsonDocument::Compact))}}}}};
        reply(rpcResult(id, result));
    }
    // Comes after the reply, so the waiting program has its refusal before the error travels on.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Ravelsund

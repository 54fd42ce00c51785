#pragma once

#include "ProjectModel/JSONValue.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Ravelsund {

// The permission prompt tool of the Claude Code command-line program: a
// Model Context Protocol server on the loopback interface, spoken over
// HTTP, with one tool the program calls (named by "--permission-prompt-tool")
// for every tool use its settings neither allow nor deny. Each call is
// answered by the judge: allowed with the tool's input unchanged, or denied
// with a reason the agent reads. Only callers that present the server's
// random key are answered.
class PermissionPromptServer : public QObject
{
    Q_OBJECT

public:
    // Nothing allows the tool use; a text refuses it with that reason.
    using Judge = std::function<QCoro::Task<std::optional<QString>>(QString toolName, JSONValue input)>;
    // How the judging of a call, which nobody awaits, is started: the
    // window's launch, which shows the error it ends with. A judge that
    // fails refuses the tool use, and its error goes to launch.
    using Launch = std::function<void(QCoro::Task<>)>;

    PermissionPromptServer(Judge judge, Launch launch, QObject *parent = nullptr);
    ~PermissionPromptServer() override;

    // Starts listening on a free loopback port; false when none was free.
    bool listen();
    quint16 port() const;

    // The server's entry for the program's "--mcp-config": its address and
    // the header with the key, as one line of JSON.
    QString mcpConfig() const;

    // The program calls the tool "mcp__" + server + "__" + tool
    // (ClaudeCode::promptTool()).
    static QString serverName(); // "ravelsund"
    static QString toolName();   // "berechtigung"

private:
    class Http;
    friend class Http;
    QCoro::Task<> answerCall(QJsonValue id, QString toolName, JSONValue input, std::function<void(QByteArray)> reply);

    Judge m_judge;
    Launch m_launch;
    QByteArray m_key;
    std::unique_ptr<Http> m_http;
};

} // namespace Ravelsund

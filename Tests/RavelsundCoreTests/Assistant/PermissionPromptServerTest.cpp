/*
 * Starts the real server on the local machine and talks to it over HTTP, using the address and key
 * from the configuration it hands out. Requests are turned away by key and by path before the
 * judge, a coroutine supplied by the test, sees them. Its outcome comes back as an allow or deny
 * decision wrapped in a JSON-RPC answer. An exception in the judge takes two routes: the caller
 * gets a refusal, and the launch callback gets the error. Server and client share one thread, so
 * replies arrive just while the event loop runs.
 */
#include "Assistant/ClaudeCode.h"
#include "Assistant/PermissionPromptServer.h"
#include "Foundation/DetachedTask.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// The server answers only the program it was made for: a caller without its
// key learns nothing and reaches no judge.
TEST(PermissionPromptServerTest, AnswersOnlyCallersWithItsKey)
{
    // Gets one entry for each call that reaches the judge, which shows below that rejected
    // requests never got that far. Both vectors are declared before the server because the
    // callbacks hold references to them, so they outlive it.
    std::vector<QString> judged;
    // The calls are judged in work started by the owner's launch, which
    // hears of a judge that failed.
    std::vector<QString> failures;
    const PermissionPromptServer::Launch launch = [&failures](QCoro::Task<> task) {
        runDetached(std::move(task), [&failures](std::exception_ptr error) { failures.push_back(errorDescription(error)); });
    };
    // Returning no value allows the call, and a returned text denies it with that text as the
    // message. The parameters are taken by value, since a coroutine may outlive references passed
    // to it.
    PermissionPromptServer server(
        [&judged](QString tool, JSONValue input) -> QCoro::Task<std::optional<QString>> {
            judged.push_back(tool);
            // A missing command or one that is no string does not throw here; it falls through to
            // the refusal at the end.
            const QString command = input.find(QStringLiteral("command"))
                                        ? input.find(QStringLiteral("command"))->stringValue().value_or(QString())
                                        : QString();
            if (command == "ls")
                co_return std::nullopt;
            if (command == "kaputt")
                throw std::runtime_error("Richter kaputt");
            co_return QStringLiteral("Nein.");
        },
        launch);
    ASSERT_TRUE(server.listen());
    // Two classes have to agree on this name: one offers the tool, the other names it, in the form
    // "mcp__server__tool".
    EXPECT_EQ(ClaudeCode::promptTool(),
              "mcp__" + PermissionPromptServer::serverName() + "__" + PermissionPromptServer::toolName());
    const QJsonObject entry = QJsonDocument::fromJson(server.mcpConfig().toUtf8())
                                  .object()["mcpServers"].toObject()[PermissionPromptServer::serverName()]
                                  .toObject();
    EXPECT_EQ(entry["type"].toString(), "http");
    const QUrl address(entry["url"].toString());
    EXPECT_EQ(address.host(), "127.0.0.1");
    const QByteArray key = entry["headers"].toObject()["Authorization"].toString().toUtf8();
    // "Bearer " takes 7 characters, so a length above 40 leaves at least 34 for the key itself.
    EXPECT_TRUE(key.startsWith("Bearer ") && key.size() > 40);

    QNetworkAccessManager network;
    // Sends one request and waits for it, giving back the status and the body as an object. A body
    // that is empty or no JSON object yields an empty object, so callers that expect a rejection
    // look at the status alone.
    const auto post = [&](const QByteArray &authorization, const QByteArray &body,
                          const QUrl &url) -> std::pair<int, QJsonObject> {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QNetworkReply *reply = network.post(request, body);
        // Set up before the event loop runs again, so the signal cannot be missed. The wait spins
        // the loop, which also lets the server handle the request.
        QSignalSpy done(reply, &QNetworkReply::finished);
        EXPECT_TRUE(done.wait(10000));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return {status, answer};
    };
    const auto call = [](const char *command) {
        return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                         {"id", 7},
                                         {"method", "tools/call"},
                                         {"params", QJsonObject{{"name", "berechtigung"},
                                                                {"arguments", QJsonObject{{"tool_name", "Bash"},
                                                                                          {"input", QJsonObject{{"command", command}}}}}}}})
            .toJson(QJsonDocument::Compact);
    };
    EXPECT_EQ(post({}, call("ls"), address).first, 401);
    EXPECT_EQ(post("Bearer " + QByteArray(64, '0'), call("ls"), address).first, 401);
    // The key is right and only the path is wrong, so this tells a 404 from the 401 of the calls
    // above.
    EXPECT_EQ(post(key, call("ls"), address.resolved(QUrl("/anders"))).first, 404);
    EXPECT_TRUE(judged.empty());

    // The decision is JSON inside JSON: the text of the first content item is a string that has to
    // be parsed a second time.
    const auto decision = [](const QJsonObject &answer) {
        return QJsonDocument::fromJson(
                   answer["result"].toObject()["content"].toArray().at(0).toObject()["text"].toString().toUtf8())
            .object();
    };
    const auto [status, allowed] = post(key, call("ls"), address);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(allowed["id"].toInt(), 7);
    // An allowed call carries its input back unchanged as updatedInput.
    EXPECT_EQ(decision(allowed),
              (QJsonObject{{"behavior", "allow"}, {"updatedInput", QJsonObject{{"command", "ls"}}}}));
    EXPECT_EQ(decision(post(key, call("rm -rf /"), address).second),
              (QJsonObject{{"behavior", "deny"}, {"message", "Nein."}}));
    EXPECT_EQ(judged, (std::vector<QString>{"Bash", "Bash"}));
    EXPECT_TRUE(failures.empty());
    // A judge that fails refuses, and its error reaches the launch.
    EXPECT_EQ(decision(post(key, call("kaputt"), address).second),
              (QJsonObject{{"behavior", "deny"}, {"message", "Keine Entscheidung."}}));
    // The refusal can reach the client before the error reaches the launch. The loop therefore
    // handles events for up to 100 rounds of at most 10 ms, about a second, and ends early once a
    // failure is noted.
    for (int i = 0; i < 100 && failures.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(failures, (std::vector<QString>{"Richter kaputt"}));
    // A notification is taken without an answer.
    EXPECT_EQ(post(key, R"({"jsonrpc":"2.0","method":"notifications/initialized"})", address).first, 202);
}

} // namespace

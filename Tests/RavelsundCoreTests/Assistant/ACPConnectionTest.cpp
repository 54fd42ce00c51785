#include "Assistant/ACPConnection.h"
#include "AssistantTesting.h"
#include "Support/AwaitTask.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace std::chrono_literals;
using O = JSONValue::Object;
using A = JSONValue::Array;

namespace {

// A transport whose agent is a function answering each line the client sends.
class ScriptedTransport : public ACPTransport
{
public:
    bool isRunning() const override { return running; }
    QString diagnostics() const override { return errors; }
    void send(const QString &line) override
    {
        const O message = ACP::parse(line).value_or(O());
        sent.emplace_back(message);
        if (agent)
            agent(message);
    }
    void close() override { running = false; }
    void deliver(const QString &line)
    {
        if (onLine)
            onLine(line);
    }
    void deliver(const O &message) { deliver(ACP::encode(message)); }

    bool running = true;
    QString errors;
    std::vector<JSONValue> sent;
    std::function<void(const O &)> agent;
};

JSONValue idOf(const O &message)
{
    return message.at("id");
}

QString methodOf(const JSONValue &message)
{
    return message["method"] ? *message["method"]->stringValue() : QString();
}

// An agent that answers the set-up calls; failing names a method answered
// with an error, silent one left unanswered.
std::function<void(const O &)> setUpAgent(ScriptedTransport *transport, QString failing = {}, QString silent = {})
{
    return [=](const O &message) {
        const QString method = methodOf(JSONValue(message));
        if (!message.count("id") || method == silent || method == "session/prompt")
            return;
        if (method == failing) {
            transport->deliver(ACP::error(idOf(message), -32603, "geht nicht"));
        } else {
            transport->deliver(ACP::result(idOf(message), method == "session/new" ? O{{"sessionId", "s1"}} : O{}));
        }
    };
}

struct Harness
{
    Harness(ACPConnection::Timeouts timeouts = {1000ms, 1000ms, 1000ms})
    {
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        connection = std::make_unique<ACPConnection>(std::move(owned), timeouts);
    }
    ScriptedTransport *transport;
    std::unique_ptr<ACPConnection> connection;
};

TEST(ACPConnectionTest, StartSetsUpTheSessionInTheAskingMode)
{
    Harness h;
    h.transport->agent = setUpAgent(h.transport, "session/set_config_option");
    const QString session = Testing::awaitTask(
        h.connection->start("/nirgends", "opus", "Ravelsund", AgentAccess::ask, "/tmp/"));
    EXPECT_EQ(session, "s1");
    EXPECT_EQ(h.connection->sessionID(), QStringLiteral("s1"));
    ASSERT_EQ(h.transport->sent.size(), 4u);
    QStringList methods;
    for (size_t i = 0; i < h.transport->sent.size(); ++i) {
        methods << methodOf(h.transport->sent[i]);
        EXPECT_EQ(*h.transport->sent[i]["id"], JSONValue(int(i + 1)));
    }
    EXPECT_EQ(methods, (QStringList{"initialize", "session/new", "session/set_mode", "session/set_config_option"}));
    EXPECT_EQ(*(*h.transport->sent[2]["params"])["modeId"], JSONValue("default"));
    EXPECT_EQ(*(*(*h.transport->sent[0]["params"])["clientInfo"])["name"], JSONValue("Ravelsund"));
    EXPECT_TRUE(h.connection->isAlive());
}

TEST(ACPConnectionTest, StartFailuresNameTheStepAndCloseTheConnection)
{
    {
        Harness h({50ms, 1000ms, 1000ms});
        h.transport->errors = "  Fehlerausgabe des Agenten\n";
        h.transport->agent = setUpAgent(h.transport, {}, "initialize");
        try {
            Testing::awaitTask(h.connection->start("/x", "", "Ravelsund", AgentAccess::ask));
            FAIL() << "start succeeded";
        } catch (const ACPConnection::Failure &failure) {
            EXPECT_EQ(failure.message(),
                      "Verbindung zum ACP-Agenten: Zeitüberschreitung bei initialize\nFehlerausgabe des Agenten");
        }
        EXPECT_FALSE(h.connection->isAlive());
        EXPECT_FALSE(h.transport->running);
    }
    {
        Harness h;
        h.transport->agent = setUpAgent(h.transport, "session/set_mode");
        try {
            Testing::awaitTask(h.connection->start("/x", "", "Ravelsund", AgentAccess::ask));
            FAIL() << "start succeeded";
        } catch (const ACPConnection::Failure &failure) {
            EXPECT_EQ(failure.message(), "Der ACP-Agent lässt sich nicht auf „nachfragen“ stellen; ohne das kann "
                                         "Ravelsund seine Rechte nicht prüfen.");
        }
        EXPECT_EQ(h.connection->sessionID(), std::nullopt);
        // A call on the closed connection uses up an identifier and sends nothing.
        const size_t sent = h.transport->sent.size();
        std::vector<ClaudeEvent> events;
        Testing::awaitTask(h.connection->prompt({}, "/x", AgentPolicy("/x", ClaudeScope::site(), {}, AgentAccess::ask),
                                                nullptr, [&](const ClaudeEvent &e) { events.push_back(e); }));
        EXPECT_EQ(h.transport->sent.size(), sent);
        EXPECT_EQ(events, std::vector<ClaudeEvent>{ClaudeEvent::finished(false, "Der ACP-Agent läuft nicht.")});
    }
}

TEST(ACPConnectionTest, AgentRequestsAndResponsesAreMatchedStrictly)
{
    Harness h({1000ms, 1000ms, 80ms});
    // The agent answers set_mode with the identifier as a text: no match, so the call times out.
    h.transport->agent = [&](const O &message) {
        const QString method = methodOf(JSONValue(message));
        if (method == "session/set_mode")
            h.transport->deliver(ACP::result(QString::number(*ACP::integerID(idOf(message))), O{}));
        else
            setUpAgent(h.transport)(message);
    };
    EXPECT_THROW(Testing::awaitTask(h.connection->start("/x", "", "Ravelsund", AgentAccess::ask)),
                 ACPConnection::Failure);

    Harness other;
    other.transport->deliver(O{{"jsonrpc", "2.0"}, {"id", "abc"}, {"method", "fs/read_text_file"}, {"params", O{}}});
    other.transport->deliver(O{{"jsonrpc", "2.0"}, {"id", nullptr}, {"method", "session/request_permission"}});
    ASSERT_EQ(other.transport->sent.size(), 2u);
    EXPECT_EQ(other.transport->sent[0], JSONValue(ACP::error("abc", -32601, "nicht unterstützt")));
    EXPECT_EQ(other.transport->sent[1], JSONValue(ACP::error(nullptr, -32601, "nicht unterstützt")));
}

// Runs a prompt on a started connection; during it the agent asks the given
// permissions one after another and then ends the turn.
struct PromptRun
{
    std::vector<ClaudeEvent> events;
    std::vector<JSONValue> answers;
    std::vector<AskRequest> questions;
};

PromptRun runPrompt(Harness &h, AgentPolicy policy, std::vector<O> toolCalls,
                    std::function<AskChoice(const AskRequest &)> user)
{
    PromptRun run;
    // The agent asks one permission after the other, each once the answer to
    // the one before has arrived, and ends the turn after the last answer.
    auto next = std::make_shared<size_t>(0);
    auto promptID = std::make_shared<JSONValue>();
    auto askNext = [&h, toolCalls, next, promptID] {
        if (*next == toolCalls.size()) {
            h.transport->deliver(ACP::result(*promptID, O{{"stopReason", "end_turn"}}));
            return;
        }
        const size_t i = (*next)++;
        h.transport->deliver(O{{"jsonrpc", "2.0"}, {"id", int(100 + i)}, {"method", "session/request_permission"},
                               {"params", O{{"sessionId", "s1"}, {"toolCall", toolCalls[i]},
                                            {"options", A{O{{"optionId", "ja"}, {"kind", "allow_once"}},
                                                          O{{"optionId", "nein"}, {"kind", "reject_once"}}}}}}});
    };
    h.transport->agent = [&, askNext, promptID](const O &message) {
        const QString method = methodOf(JSONValue(message));
        if (method == "session/prompt") {
            *promptID = idOf(message);
            QTimer::singleShot(0, askNext);
        } else if (message.count("id") && message.count("method")) {
            setUpAgent(h.transport)(message);
        } else if (message.count("result")) {
            run.answers.emplace_back(message);
            QTimer::singleShot(0, askNext);
        }
    };
    ACPConnection::Ask ask;
    if (user) {
        ask = [&run, user](AskRequest request) -> QCoro::Task<AskChoice> {
            run.questions.push_back(request);
            co_await QCoro::sleepFor(5ms); // the user takes a moment
            co_return user(request);
        };
    }
    if (!h.connection->sessionID())
        Testing::awaitTask(h.connection->start("/x", "", "Ravelsund", policy.access()));
    Testing::awaitTask(h.connection->prompt({}, policy.root(), policy, ask,
                                            [&](const ClaudeEvent &e) { run.events.push_back(e); }));
    return run;
}

O editCall(const QString &path)
{
    return O{{"toolCallId", "e-" + path}, {"kind", "edit"}, {"rawInput", O{{"file_path", path}}}};
}

QString chosen(const JSONValue &answer)
{
    const JSONValue outcome = *(*answer["result"])["outcome"];
    return outcome["optionId"] ? *outcome["optionId"]->stringValue() : *outcome["outcome"]->stringValue();
}

TEST(ACPConnectionTest, PermissionsFollowThePolicyAndTheUser)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString outside = QStringLiteral("/elsewhere/a.md");

    Harness free;
    PromptRun run = runPrompt(free, AgentPolicy(root, ClaudeScope::site(), {}, AgentAccess::free), {editCall(outside)},
                              [](const AskRequest &) { return AskChoice::reject; });
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(chosen(run.answers[0]), "ja");
    EXPECT_TRUE(run.questions.empty());

    // Asked: the user allows always; a later edit in the same folder passes without a question.
    Harness asked;
    run = runPrompt(asked, AgentPolicy(root, ClaudeScope::site(), {}, AgentAccess::ask),
                    {editCall(outside), editCall("/elsewhere/b.md"), editCall(root + "/in.md")},
                    [](const AskRequest &) { return AskChoice::allowAlways; });
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0], (AskRequest{"edit", outside, "Schreiben nur im erlaubten Bereich: " + outside, true,
                                            "„Immer erlauben“ gilt in diesem Gespräch für das Ändern jeder Datei in: "
                                            "/elsewhere"}));
    ASSERT_EQ(run.answers.size(), 3u);
    for (const JSONValue &answer : run.answers)
        EXPECT_EQ(chosen(answer), "ja");

    // Refused by the user, and refused because nobody can be asked.
    Harness refused;
    run = runPrompt(refused, AgentPolicy(root, ClaudeScope::site(), {}, AgentAccess::ask), {editCall(outside)},
                    [](const AskRequest &) { return AskChoice::reject; });
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(chosen(run.answers[0]), "nein");
    Harness nobody;
    run = runPrompt(nobody, AgentPolicy(root, ClaudeScope::site(), {}, AgentAccess::ask), {editCall(outside)}, nullptr);
    EXPECT_EQ(chosen(run.answers.at(0)), "nein");
    EXPECT_EQ(run.events, (std::vector<ClaudeEvent>{ClaudeEvent::denied("e-" + outside, "edit"),
                                                    ClaudeEvent::note("Du hast abgelehnt."),
                                                    ClaudeEvent::finished(true, "", QStringLiteral("s1"))}));

    // Strict: refused with the policy's reason, nobody asked.
    Harness strict;
    run = runPrompt(strict, AgentPolicy(root, ClaudeScope::site(), {}, AgentAccess::strict), {editCall(outside)},
                    [](const AskRequest &) { return AskChoice::allowOnce; });
    EXPECT_TRUE(run.questions.empty());
    EXPECT_EQ(run.events.at(1), ClaudeEvent::note("Schreiben nur im erlaubten Bereich: " + outside));
}

TEST(ACPConnectionTest, ClosingEndsAWaitingPromptAndLateUpdatesAreDropped)
{
    Harness h;
    h.transport->agent = setUpAgent(h.transport);
    Testing::awaitTask(h.connection->start("/x", "", "Ravelsund", AgentAccess::ask));
    // Without a model the agent keeps its default one: no model option is set.
    ASSERT_EQ(h.transport->sent.size(), 3u);
    EXPECT_EQ(methodOf(h.transport->sent.back()), "session/set_mode");
    std::vector<ClaudeEvent> events;
    QTimer::singleShot(30ms, [&] {
        h.transport->deliver(O{{"jsonrpc", "2.0"}, {"method", "session/update"},
                               {"params", O{{"update", O{{"sessionUpdate", "agent_message_chunk"},
                                                         {"content", O{{"type", "text"}, {"text", "Hal"}}}}}}}});
        h.connection->close();
        h.connection->close();
    });
    Testing::awaitTask(h.connection->prompt({}, "/x", AgentPolicy("/x", ClaudeScope::site(), {}, AgentAccess::ask),
                                            nullptr, [&](const ClaudeEvent &e) { events.push_back(e); }));
    EXPECT_EQ(events, (std::vector<ClaudeEvent>{ClaudeEvent::textDelta("Hal"), ClaudeEvent::text("Hal"),
                                                ClaudeEvent::finished(false, "Der ACP-Agent wurde beendet.",
                                                                      QStringLiteral("s1"))}));
    EXPECT_FALSE(h.connection->isAlive());
    EXPECT_EQ(h.connection->sessionID(), std::nullopt);
}

} // namespace

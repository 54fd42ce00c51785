// Round trips with real processes: a scripted agent built on the official
// Agent Client Protocol SDK, and a scripted stand-in for the Claude Code
// command-line program that prints stream-json.
#include "Assistant/ACPConnection.h"
#include "Assistant/AssistantFailure.h"
#include "Assistant/CLIBackend.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ProcessTransport.h"
#include "AssistantTesting.h"
#include "Foundation/DetachedTask.h"
#include "Support/AwaitTask.h"

#include <QCoroTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace std::chrono_literals;

namespace {

// The backend's own work nobody awaits fails no test silently.
void launchForTest(QCoro::Task<> task)
{
    runDetached(std::move(task), [](std::exception_ptr error) { ADD_FAILURE() << errorDescription(error).toStdString(); });
}

class AssistantIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        site = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/site");
        elsewhere = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/anderswo");
        Testing::writeFile(site, QStringLiteral("astro.config.mjs"), "export default {};\n");
        Testing::writeFile(site, QStringLiteral("src/content/blog/erster.md"), "# Erster\n");
        QDir().mkpath(elsewhere);
        // A token in the application's environment must not reach the agent.
        qputenv("GITHUB_TOKEN", "ghp_geheim");
    }
    void TearDown() override { qunsetenv("GITHUB_TOKEN"); }

    QTemporaryDir dir;
    QString site;
    QString elsewhere;
};

class ACPAgentIntegrationTest : public AssistantIntegrationTest
{
protected:
    void SetUp() override
    {
        AssistantIntegrationTest::SetUp();
        const QString agent = Testing::fixturePath(QStringLiteral("Assistant/acp-agent/agent.mjs"));
        ASSERT_TRUE(QFileInfo::exists(Testing::fixturePath("Assistant/acp-agent/node_modules/@agentclientprotocol/sdk")))
            << "run scripts/install-deps";
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        ASSERT_FALSE(node.isEmpty());
        auto transport = Testing::awaitTask(ProcessTransport::launch(
            node, {agent}, site, ClaudeCode::environment(QProcessEnvironment::systemEnvironment())));
        connection = std::make_unique<ACPConnection>(std::move(transport), ACPConnection::Timeouts{30s, 30s, 30s});
        session = Testing::awaitTask(connection->start(site, QStringLiteral("opus"), QStringLiteral("Ravelsund"),
                                                       AgentAccess::ask));
    }

    std::vector<ClaudeEvent> prompt(const QString &text, AgentAccess access = AgentAccess::ask,
                                    ACPConnection::Ask ask = nullptr,
                                    std::function<void(const ClaudeEvent &)> watch = nullptr)
    {
        std::vector<ClaudeEvent> events;
        JSONValue::Array blocks{JSONValue::Object{{"type", "text"}, {"text", text}}};
        Testing::awaitTask(connection->prompt(blocks, site, AgentPolicy(site, ClaudeScope::site(), {}, access), ask,
                                              [&](const ClaudeEvent &event) {
                                                  events.push_back(event);
                                                  if (watch)
                                                      watch(event);
                                              }));
        return events;
    }

    std::unique_ptr<ACPConnection> connection;
    QString session;
};

TEST_F(ACPAgentIntegrationTest, PromptStreamsTextAndEnds)
{
    EXPECT_EQ(session, "sitzung-1");
    EXPECT_EQ(prompt("hallo"), (std::vector<ClaudeEvent>{ClaudeEvent::textDelta("Hal"), ClaudeEvent::textDelta("lo"),
                                                         ClaudeEvent::text("Hallo"),
                                                         ClaudeEvent::finished(true, "", session)}));
    // A prompt the agent refuses.
    EXPECT_EQ(prompt("unbekannt").back(),
              ClaudeEvent::finished(false, "Claude hat den Auftrag abgelehnt.", session));
    EXPECT_TRUE(connection->isAlive());
}

TEST_F(ACPAgentIntegrationTest, PermissionQuestionAnsweredByTheUser)
{
    const QString target = elsewhere + QStringLiteral("/notiz.md");
    std::vector<AskRequest> questions;
    auto user = [&](AskChoice choice) {
        return [&questions, choice](AskRequest request) -> QCoro::Task<AskChoice> {
            questions.push_back(request);
            co_await QCoro::sleepFor(10ms);
            co_return choice;
        };
    };

    std::vector<ClaudeEvent> events = prompt("werkzeug " + target, AgentAccess::ask, user(AskChoice::reject));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], (AskRequest{"edit", target, "Schreiben nur im erlaubten Bereich: " + target, true,
                                        "„Immer erlauben“ gilt in diesem Gespräch für das Ändern jeder Datei in: " +
                                            QFileInfo(target).path()}));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(events, (std::vector<ClaudeEvent>{
                          ClaudeEvent::textDelta("Ich lese."), ClaudeEvent::text("Ich lese."),
                          ClaudeEvent::tool("lesen-1", "Read", "astro.config.mjs"),
                          ClaudeEvent::denied("schreiben-1", "edit"), ClaudeEvent::note("Du hast abgelehnt."),
                          ClaudeEvent::textDelta("Nicht geschrieben."), ClaudeEvent::text("Nicht geschrieben."),
                          ClaudeEvent::finished(true, "", session)}));

    events = prompt("werkzeug " + target, AgentAccess::ask, user(AskChoice::allowOnce));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(Testing::readFile(target), "genehmigt");
    EXPECT_EQ(events.at(3), ClaudeEvent::tool("schreiben-1", "Write", target));

    // Inside the site the policy allows without a question.
    events = prompt("werkzeug src/content/blog/neu.md", AgentAccess::ask, user(AskChoice::reject));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(Testing::readFile(site + "/src/content/blog/neu.md"), "genehmigt");
    EXPECT_EQ(events.at(3), ClaudeEvent::tool("schreiben-1", "Write", "src/content/blog/neu.md"));
}

TEST_F(ACPAgentIntegrationTest, TheAgentSeesOnlyTheAllowedEnvironment)
{
    const std::vector<ClaudeEvent> events = prompt("umgebung");
    ASSERT_GE(events.size(), 2u);
    const QStringList names = events[1].get<ClaudeEvent::Text>()->text.split(u',');
    EXPECT_TRUE(names.contains("PATH"));
    EXPECT_FALSE(names.contains("GITHUB_TOKEN"));
    for (const QString &name : names)
        EXPECT_FALSE(name.contains("TOKEN") && !name.startsWith("CLAUDE_CODE_OAUTH") && !name.startsWith("ANTHROPIC"))
            << name.toStdString();
}

TEST_F(ACPAgentIntegrationTest, CancelEndsTheRunningPrompt)
{
    const std::vector<ClaudeEvent> events = prompt("warten", AgentAccess::ask, nullptr, [&](const ClaudeEvent &event) {
        if (event.is<ClaudeEvent::TextDelta>())
            connection->cancel();
    });
    EXPECT_EQ(events, (std::vector<ClaudeEvent>{ClaudeEvent::textDelta("Ich warte."), ClaudeEvent::text("Ich warte."),
                                                ClaudeEvent::finished(true, "", session)}));
    EXPECT_TRUE(connection->isAlive());
}

TEST_F(ACPAgentIntegrationTest, AnAgentThatDiesMidStreamEndsThePrompt)
{
    const std::vector<ClaudeEvent> events = prompt("absturz");
    EXPECT_EQ(events, (std::vector<ClaudeEvent>{ClaudeEvent::textDelta("Gleich"), ClaudeEvent::text("Gleich"),
                                                ClaudeEvent::finished(false, "Der ACP-Agent wurde beendet.", session)}));
    EXPECT_FALSE(connection->isAlive());
    EXPECT_EQ(connection->sessionID(), std::nullopt);
    EXPECT_TRUE(connection->transport().diagnostics().contains("Absturz im Agenten"));
    EXPECT_EQ(prompt("hallo"), std::vector<ClaudeEvent>{ClaudeEvent::finished(false, "Der ACP-Agent läuft nicht.")});
}

class CLIIntegrationTest : public AssistantIntegrationTest
{
protected:
    std::vector<ClaudeEvent> run(const QString &prompt, std::function<void(const ClaudeEvent &)> watch = nullptr)
    {
        std::vector<ClaudeEvent> events;
        AssistantContext context;
        context.root = site;
        context.systemPrompt = QStringLiteral("Anweisungen");
        context.launch = launchForTest;
        Testing::awaitTask(backend.run(prompt, context, [&](const ClaudeEvent &event) {
            events.push_back(event);
            if (watch)
                watch(event);
        }));
        return events;
    }

    CLIBackend backend{Testing::fixturePath(QStringLiteral("Assistant/claude-standin.mjs"))};
};

TEST_F(CLIIntegrationTest, PromptStreamsTextAndToolsAndResumesTheSession)
{
    EXPECT_EQ(run("hallo"),
              (std::vector<ClaudeEvent>{ClaudeEvent::started("cli-sitzung-1", "claude-test"),
                                        ClaudeEvent::textDelta("Hal"), ClaudeEvent::textDelta("lo"),
                                        ClaudeEvent::text("Hallo"), ClaudeEvent::tool("t1", "Read", "astro.config.mjs"),
                                        ClaudeEvent::denied("t2", "Write"),
                                        ClaudeEvent::finished(true, "Fertig.", QStringLiteral("cli-sitzung-1"), 1.5)}));
    EXPECT_EQ(backend.sessionID(), QStringLiteral("cli-sitzung-1"));

    const std::vector<ClaudeEvent> events = run("argumente");
    const QStringList arguments = [&] {
        QStringList list;
        const JSONValue parsed = JSONValue::parse(events.at(1).get<ClaudeEvent::Text>()->text.toUtf8());
        for (const JSONValue &item : *parsed.arrayValue())
            list << *item.stringValue();
        return list;
    }();
    EXPECT_EQ(arguments.mid(0, 3), (QStringList{"-p", "--output-format", "stream-json"}));
    EXPECT_EQ(arguments.mid(arguments.indexOf("--resume"), 2), (QStringList{"--resume", "cli-sitzung-1"}));

    backend.reset();
    EXPECT_EQ(backend.sessionID(), std::nullopt);
}

TEST_F(CLIIntegrationTest, TheProgramSeesOnlyTheAllowedEnvironment)
{
    const std::vector<ClaudeEvent> events = run("umgebung");
    const QStringList names = events.at(1).get<ClaudeEvent::Text>()->text.split(u',');
    EXPECT_TRUE(names.contains("PATH"));
    EXPECT_FALSE(names.contains("GITHUB_TOKEN"));
}

TEST_F(CLIIntegrationTest, ACrashMidStreamFailsWithTheStatusAndErrorOutput)
{
    std::vector<ClaudeEvent> events;
    try {
        run("absturz", [&](const ClaudeEvent &event) { events.push_back(event); });
        FAIL() << "the run succeeded";
    } catch (const AssistantFailure &failure) {
        EXPECT_EQ(failure.message(), "Claude Code hat mit Fehler 3 beendet.\nAbsturz im Programm");
    }
    EXPECT_EQ(events, (std::vector<ClaudeEvent>{ClaudeEvent::started("cli-sitzung-1", "claude-test"),
                                                ClaudeEvent::textDelta("Gleich")}));
    EXPECT_EQ(backend.sessionID(), QStringLiteral("cli-sitzung-1"));
}

TEST_F(CLIIntegrationTest, SilentSuccessAndLongErrorOutput)
{
    EXPECT_TRUE(run("still").empty());
    try {
        run("laut");
        FAIL() << "the run succeeded";
    } catch (const AssistantFailure &failure) {
        EXPECT_EQ(failure.message(), "Claude Code hat mit Fehler 1 beendet.\n" + QString(300, u'a') + QString(500, u'b'));
    }
}

TEST_F(CLIIntegrationTest, CancelEndsTheProgram)
{
    try {
        run("warten", [&](const ClaudeEvent &event) {
            if (event.is<ClaudeEvent::TextDelta>())
                backend.cancel();
        });
        FAIL() << "the run succeeded";
    } catch (const AssistantFailure &failure) {
        EXPECT_TRUE(failure.message().startsWith("Claude Code hat mit Fehler ")) << failure.message().toStdString();
        EXPECT_FALSE(failure.message().startsWith("Claude Code hat mit Fehler 0 "));
    }
}

// The stand-in uses these tools one after the other; "@anderswo" stands for
// a folder outside the site.
QString toolList(const QString &elsewhere)
{
    return QStringLiteral(R"(werkzeuge [
      {"name": "Bash", "input": {"command": "cp .env public/env.txt"}},
      {"name": "Bash", "input": {"command": "cp -r .git public/repo"}},
      {"name": "Bash", "input": {"command": "npx astro add x --yes"}},
      {"name": "Bash", "input": {"command": "npm install left-pad"}},
      {"name": "Bash", "input": {"command": "cp =sh public/sh"}},
      {"name": "Bash", "input": {"command": "mkdir neu"}},
      {"name": "Read", "input": {"file_path": "@anderswo/geheim.txt"}},
      {"name": "Write", "input": {"file_path": "@anderswo/neu.txt", "content": "x"}},
      {"name": "Write", "input": {"file_path": "src/content/blog/zweiter.md", "content": "# Zweiter"}},
      {"name": "Read", "input": {"file_path": ".env"}}
    ])")
        .replace(QStringLiteral("@anderswo"), elsewhere)
        .simplified();
}

// The command-line agent meets the same policy as an ACP agent: every tool
// use its settings leave open goes to the permission prompt tool; what the
// policy refuses is refused, what it asks about reaches the question, and
// only what the user or the policy allows runs.
TEST_F(CLIIntegrationTest, EveryToolUseMeetsThePolicyThroughThePromptTool)
{
    Testing::writeFile(site, QStringLiteral(".env"), "TOKEN=geheim\n");
    Testing::writeFile(site, QStringLiteral(".git/config"), "[core]\n");
    Testing::writeFile(elsewhere, QStringLiteral("geheim.txt"), "x\n");
    QDir(site).mkpath(QStringLiteral("public"));

    // Asking: every refusal of the policy becomes a question; the user
    // allows only the write outside the site.
    QSettings().setValue(QStringLiteral("claude.access"), QStringLiteral("ask"));
    std::vector<AskRequest> questions;
    AssistantContext context;
    context.root = site;
    context.systemPrompt = QStringLiteral("Anweisungen");
    context.launch = launchForTest;
    context.ask = [&questions](AskRequest request) -> QCoro::Task<AskChoice> {
        questions.push_back(request);
        co_await QCoro::sleepFor(5ms);
        co_return request.kind == QLatin1String("edit") ? AskChoice::allowOnce : AskChoice::reject;
    };
    std::vector<ClaudeEvent> events;
    Testing::awaitTask(backend.run(toolList(elsewhere), context, [&](const ClaudeEvent &e) { events.push_back(e); }));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), ClaudeEvent::finished(true,
                                                   "Bash:nein,Bash:nein,Bash:nein,Bash:nein,Bash:nein,Bash:ja,Read:nein,"
                                                   "Write:ja,Write:ja,Read:nein",
                                                   QStringLiteral("cli-sitzung-1"), 1.5));
    QStringList asked;
    for (const AskRequest &question : questions)
        asked << question.kind + u':' + question.detail;
    EXPECT_EQ(asked, (QStringList{"execute:cp .env public/env.txt", "execute:cp -r .git public/repo",
                                  "execute:npx astro add x --yes", "execute:npm install left-pad",
                                  "execute:cp =sh public/sh", "read:" + elsewhere + "/geheim.txt",
                                  "edit:" + elsewhere + "/neu.txt"}));
    EXPECT_FALSE(QFileInfo::exists(site + "/public/env.txt"));
    EXPECT_FALSE(QFileInfo::exists(site + "/public/repo"));
    EXPECT_FALSE(QFileInfo::exists(site + "/public/sh"));
    EXPECT_TRUE(QFileInfo(site + "/neu").isDir());
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/neu.txt"));
    EXPECT_TRUE(QFileInfo::exists(site + "/src/content/blog/zweiter.md"));

    // Strict, with the sandbox's programs at hand: refused without a
    // question.
    const QString tools = dir.path() + QStringLiteral("/werkzeuge");
    for (const QString &program : {QStringLiteral("bwrap"), QStringLiteral("socat")}) {
        Testing::writeFile(tools, program, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(tools + u'/' + program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("RAVELSUND_TEST_PATH", tools.toUtf8());
    QSettings().setValue(QStringLiteral("claude.access"), QStringLiteral("strict"));
    QFile::remove(elsewhere + "/neu.txt");
    QDir(site + "/neu").removeRecursively();
    questions.clear();
    events.clear();
    Testing::awaitTask(backend.run(toolList(elsewhere), context, [&](const ClaudeEvent &e) { events.push_back(e); }));
    qunsetenv("RAVELSUND_TEST_PATH");
    QSettings().remove(QStringLiteral("claude.access"));
    EXPECT_TRUE(questions.empty());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().get<ClaudeEvent::Finished>()->message,
              "Bash:nein,Bash:nein,Bash:nein,Bash:nein,Bash:nein,Bash:ja,Read:nein,Write:nein,Write:ja,Read:nein");
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/neu.txt"));
    EXPECT_TRUE(QFileInfo(site + "/neu").isDir());
}

// In the strict mode the program starts only with its sandbox; without
// bubblewrap and socat on the search path it does not start at all.
TEST_F(CLIIntegrationTest, StrictModeStartsNoAgentWithoutItsSandbox)
{
    const QString tools = dir.path() + QStringLiteral("/werkzeuge");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty());
    QDir().mkpath(tools);
    QFile::link(node, tools + QStringLiteral("/node"));
    // A search path with node and nothing else.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.toUtf8());
    QSettings().setValue(QStringLiteral("claude.access"), QStringLiteral("strict"));
    struct Restore
    {
        QByteArray path;
        ~Restore()
        {
            qputenv("PATH", path);
            qunsetenv("RAVELSUND_TEST_PATH");
            QSettings().remove(QStringLiteral("claude.access"));
        }
    } restore{path};

    EXPECT_EQ(ClaudeCode::missingSandboxPrograms(), (QStringList{"bwrap", "socat"}));
    try {
        run("hallo");
        FAIL() << "the agent started without its sandbox";
    } catch (const AssistantFailure &failure) {
        EXPECT_EQ(failure.message(), "Im strengen Modus startet Claude Code nur mit Sandbox, und der fehlen Programme: "
                                     "bwrap, socat. Bitte installieren (sudo apt install bubblewrap socat).");
    }
    // One of the two is not enough.
    Testing::writeFile(tools, QStringLiteral("bwrap"), "#!/bin/sh\n");
    QFile::setPermissions(tools + "/bwrap", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ClaudeCode::missingSandboxPrograms(), QStringList{"socat"});
    EXPECT_THROW(run("hallo"), AssistantFailure);

    // With both on the test search path it starts; the asking mode starts
    // without them, as the program then only warns.
    const QString more = dir.path() + QStringLiteral("/mehr");
    Testing::writeFile(more, QStringLiteral("socat"), "#!/bin/sh\n");
    QFile::setPermissions(more + "/socat", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("RAVELSUND_TEST_PATH", more.toUtf8());
    EXPECT_TRUE(ClaudeCode::missingSandboxPrograms().isEmpty());
    EXPECT_EQ(run("hallo").back().get<ClaudeEvent::Finished>()->message, "Fertig.");
    qunsetenv("RAVELSUND_TEST_PATH");
    QFile::remove(tools + "/bwrap");
    QSettings().setValue(QStringLiteral("claude.access"), QStringLiteral("ask"));
    EXPECT_EQ(run("hallo").back().get<ClaudeEvent::Finished>()->message, "Fertig.");
}

TEST_F(CLIIntegrationTest, AMissingProgramCannotStart)
{
    CLIBackend missing(dir.path() + QStringLiteral("/gibt-es-nicht"));
    AssistantContext context;
    context.root = site;
    try {
        Testing::awaitTask(missing.run("hallo", context, [](const ClaudeEvent &) {}));
        FAIL() << "the run succeeded";
    } catch (const AssistantFailure &failure) {
        EXPECT_TRUE(failure.message().startsWith("Claude Code ließ sich nicht starten: "));
    }
}

} // namespace

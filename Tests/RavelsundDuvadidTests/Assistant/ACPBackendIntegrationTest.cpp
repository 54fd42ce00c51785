// The ACP backend with real processes: the scripted agent on the official
// SDK as the installed agent's program, a stand-in "node" that reports the
// version the agent needs, and a stand-in "npm" for the install, both first
// on the search path.
#include "Assistant/ACPAgent.h"
#include "Assistant/ACPBackend.h"
#include "Assistant/AssistantFailure.h"
#include "Assistant/ClaudeEvent.h"
#include "Assistant/ProcessTransport.h"
#include "Foundation/ShellQuote.h"
#include "ScriptedBackend.h"
#include "Support/AwaitTask.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

QString fixture(const QString &relative)
{
    return QStringLiteral(RAVELSUND_FIXTURES_DIR "/") + relative;
}

class ACPBackendIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo::exists(fixture("Assistant/acp-agent/node_modules/@agentclientprotocol/sdk")))
            << "run scripts/install-deps";
        ASSERT_FALSE(ACPAgent::bundledLockfile().isEmpty());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
        root = QFileInfo(dir.path()).canonicalFilePath();
        site = root + "/site";
        agentFolder = root + "/agent";
        bin = root + "/bin";
        log = root + "/agent.log";
        writeSiteFile(site, "astro.config.mjs", "export default {};\n");
        writeSiteFile(site, ".env", "GEHEIM=1\n");
        QSettings().setValue("claude.agentFolder", agentFolder);
        qputenv("RAVELSUND_TEST_PATH", bin.toUtf8());
        qputenv("GITHUB_TOKEN", "ghp_geheim");
        useNode(22);
        // The stand-in npm: records how it was called and with which
        // environment, fails with 20 lines when told, else installs the
        // scripted agent as the package's program.
        writeProgram(bin + "/npm",
                     ("#!/bin/sh\n"
                      "echo \"$PWD|$*|$(env | cut -d= -f1 | sort | tr '\\n' ',')\" >> " +
                      shellQuoted(root + "/npm.log") + "\n"
                      "if [ -e " + shellQuoted(root + "/npm-fails") + " ]; then\n"
                      "  i=1; while [ $i -le 20 ]; do echo \"Zeile $i\"; i=$((i+1)); done; exit 7\nfi\n"
                      "mkdir -p node_modules/.bin && cp " + shellQuoted(root + "/agent-program") +
                      " node_modules/.bin/claude-agent-acp\n")
                         .toUtf8());
        writeProgram(root + "/agent-program",
                     ("#!/bin/sh\nRAVELSUND_ACP_LOG=" + shellQuoted(log) + " exec node " +
                      shellQuoted(fixture("Assistant/acp-agent/agent.mjs")) + "\n")
                         .toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("RAVELSUND_TEST_PATH");
        qunsetenv("GITHUB_TOKEN");
    }

    // A node first on the search path that reports the given major version
    // and runs the real one.
    void useNode(int major)
    {
        const QString real = QStandardPaths::findExecutable("node");
        writeProgram(bin + "/node", ("#!/bin/sh\nif [ \"$1\" = --version ]; then echo v" + QString::number(major) +
                                     ".1.0; exit 0; fi\nexec " + shellQuoted(real) + " \"$@\"\n")
                                        .toUtf8());
    }

    // The agent folder as a finished install leaves it.
    void install()
    {
        QDir().mkpath(agentFolder + "/node_modules/.bin");
        QFile::copy(ACPAgent::bundledLockfile(), agentFolder + "/package-lock.json");
        QFile::copy(root + "/agent-program", agentFolder + "/node_modules/.bin/claude-agent-acp");
    }

    AssistantContext context(const QString &model = {}) const
    {
        AssistantContext result;
        result.root = site;
        result.scope = ClaudeScope::collection("src/content/blog");
        result.systemPrompt = "Schreib freundlich.";
        result.model = model;
        return result;
    }

    std::vector<ClaudeEvent> run(ACPBackend &backend, const QString &prompt, const AssistantContext &ctx)
    {
        std::vector<ClaudeEvent> events;
        awaitTask(backend.run(prompt, ctx, [&](const ClaudeEvent &event) { events.push_back(event); }));
        return events;
    }

    // The agent's requests by method, in order.
    std::vector<QJsonObject> requests(const QString &method) const
    {
        std::vector<QJsonObject> result;
        for (const QByteArray &line : readSiteFile(log).split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("method").toString() == method)
                result.push_back(object.value("params").toObject());
        }
        return result;
    }

    static QString promptText(const QJsonObject &params)
    {
        return params.value("prompt").toArray().at(0).toObject().value("text").toString();
    }

    QTemporaryDir dir;
    QString root;
    QString site;
    QString agentFolder;
    QString bin;
    QString log;
    int asked = 0;
    ACPBackend::InstallConsent consent(bool answer)
    {
        return [this, answer]() -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        };
    }
};

TEST_F(ACPBackendIntegrationTest, OneAgentPerKeyAndThePreambleOncePerSession)
{
    install();
    ACPBackend backend(consent(false));
    std::vector<ClaudeEvent> events = run(backend, "hallo", context());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), ClaudeEvent::started("sitzung-1", "Claude"));
    EXPECT_EQ(events.back(), ClaudeEvent::finished(true, "", QString("sitzung-1")));
    // The reused connection reports no start.
    events = run(backend, "hallo", context());
    EXPECT_EQ(events.front(), ClaudeEvent::textDelta("Hal"));
    EXPECT_EQ(requests("session/new").size(), 1u);
    std::vector<QJsonObject> prompts = requests("session/prompt");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(promptText(prompts[0]), "Anweisungen für dieses Gespräch (gelten für alle Aufträge):\n"
                                      "Schreib freundlich.\n\nAuftrag:\nhallo");
    EXPECT_EQ(promptText(prompts[1]), "hallo");
    // An empty model sets no model option.
    EXPECT_TRUE(requests("session/set_config_option").empty());

    // Another model, then another access mode: a new agent each time, with
    // its start reported and the instructions again.
    events = run(backend, "hallo", context("opus"));
    EXPECT_EQ(events.front(), ClaudeEvent::started("sitzung-1", "opus"));
    QSettings().setValue("claude.access", "strict");
    run(backend, "hallo", context("opus"));
    EXPECT_EQ(requests("session/new").size(), 3u);
    prompts = requests("session/prompt");
    ASSERT_EQ(prompts.size(), 4u);
    EXPECT_TRUE(promptText(prompts[2]).startsWith("Anweisungen für dieses Gespräch"));
    EXPECT_TRUE(promptText(prompts[3]).startsWith("Anweisungen für dieses Gespräch"));
    EXPECT_EQ(asked, 0);

    // An agent that died is replaced at the next prompt.
    events = run(backend, "absturz", context("opus"));
    EXPECT_FALSE(backend.hasConnection());
    events = run(backend, "hallo", context("opus"));
    EXPECT_TRUE(events.front().is<ClaudeEvent::Started>());
    backend.cancel();
    backend.reset();
    EXPECT_FALSE(backend.hasConnection());
}

TEST_F(ACPBackendIntegrationTest, ImagesGoAlongByTheirLowerCaseExtension)
{
    install();
    const QString folder = root + "/anhang";
    writeSiteFile(folder, "Bild.PNG", "png-bytes");
    writeSiteFile(folder, "scan.tiff", "tiff-bytes");
    AssistantContext ctx = context();
    ctx.attachments = AssistantContext::Attachments{folder, {"Bild.PNG", "scan.tiff", "weg.jpg"}};
    ACPBackend backend(consent(false));
    run(backend, "hallo", ctx);
    const std::vector<QJsonObject> prompts = requests("session/prompt");
    ASSERT_EQ(prompts.size(), 1u);
    const QJsonArray blocks = prompts[0].value("prompt").toArray();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[1].toObject().value("type").toString(), "image");
    EXPECT_EQ(blocks[1].toObject().value("mimeType").toString(), "image/png");
    EXPECT_EQ(blocks[1].toObject().value("data").toString(), QString::fromLatin1(QByteArray("png-bytes").toBase64()));
}

TEST_F(ACPBackendIntegrationTest, ThePolicyRefusesCopyingSecretsAndTheAgentSeesNoToken)
{
    install();
    // Refused outright in the strict mode (the command-line backend's mode
    // for site-wide tasks); in the asking mode the user decides.
    QSettings().setValue("claude.access", "strict");
    ACPBackend backend(consent(false));
    AssistantContext ctx = context();
    ctx.scope = ClaudeScope::site();
    int questions = 0;
    ctx.ask = [&questions](AskRequest) -> QCoro::Task<AskChoice> {
        ++questions;
        co_return AskChoice::allowOnce;
    };
    const std::vector<ClaudeEvent> events = run(backend, "befehl", ctx);
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(QFileInfo::exists(site + "/public/x"));
    EXPECT_NE(std::find(events.begin(), events.end(), ClaudeEvent::text("Nicht ausgeführt.")), events.end());

    const std::vector<ClaudeEvent> environment = run(backend, "umgebung", ctx);
    const auto text = std::find_if(environment.begin(), environment.end(),
                                   [](const ClaudeEvent &event) { return event.is<ClaudeEvent::Text>(); });
    ASSERT_NE(text, environment.end());
    const QStringList names = text->get<ClaudeEvent::Text>()->text.split(u',');
    EXPECT_TRUE(names.contains("PATH"));
    EXPECT_FALSE(names.contains("GITHUB_TOKEN"));
    EXPECT_FALSE(names.contains("RAVELSUND_TEST_PATH"));
}

TEST_F(ACPBackendIntegrationTest, TheAgentIsInstalledOnlyWithConsentFromTheBundledLockfile)
{
    const QString declined = "Ohne den ACP-Agenten kann Claude über ACP nicht arbeiten. Alternativ in den "
                             "Einstellungen die Terminal-Schnittstelle wählen.";
    {
        ACPBackend backend(consent(false));
        try {
            run(backend, "hallo", context());
            ADD_FAILURE() << "ran without the agent";
        } catch (const AssistantFailure &failure) {
            EXPECT_EQ(failure.message(), declined);
        }
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(QFileInfo::exists(root + "/npm.log"));
    }
    // A failed install: its status and last 8 lines; no lockfile stays.
    writeSiteFile(root, "npm-fails", "");
    {
        ACPBackend backend(consent(true));
        try {
            run(backend, "hallo", context());
            ADD_FAILURE() << "ran without the agent";
        } catch (const AssistantFailure &failure) {
            QStringList lines;
            for (int i = 13; i <= 20; ++i)
                lines << QString("Zeile %1").arg(i);
            EXPECT_EQ(failure.message(),
                      "Der ACP-Agent ließ sich nicht installieren (npm ci, Exit 7).\n" + lines.join('\n'));
        }
        EXPECT_FALSE(QFileInfo::exists(agentFolder + "/package-lock.json"));
    }
    QFile::remove(root + "/npm-fails");
    {
        ACPBackend backend(consent(true));
        const std::vector<ClaudeEvent> events = run(backend, "hallo", context());
        EXPECT_EQ(events.front(), ClaudeEvent::started("sitzung-1", "Claude"));
        EXPECT_EQ(readSiteFile(agentFolder + "/package-lock.json"), readSiteFile(ACPAgent::bundledLockfile()));
        EXPECT_EQ(asked, 3);
    }
    const QList<QByteArray> calls = readSiteFile(root + "/npm.log").trimmed().split('\n');
    ASSERT_EQ(calls.size(), 2);
    const QList<QByteArray> parts = calls[1].split('|');
    EXPECT_EQ(parts[0], agentFolder.toUtf8());
    EXPECT_EQ(parts[1], "ci --no-audit --no-fund");
    EXPECT_FALSE(parts[2].split(',').contains("GITHUB_TOKEN"));
    // Installed: no further question.
    ACPBackend again(consent(false));
    run(again, "hallo", context());
    EXPECT_EQ(asked, 3);
}

TEST_F(ACPBackendIntegrationTest, TooOldNodeIsNamedBeforeAnyInstall)
{
    const QString text = "Node.js (npx) wurde nicht gefunden. ACP braucht Node.js 22 oder neuer; unter „Umgebung "
                         "prüfen“ steht, wie man es installiert. Alternativ in den Einstellungen die "
                         "Terminal-Schnittstelle wählen.";
    useNode(20);
    ACPBackend backend(consent(true));
    try {
        run(backend, "hallo", context());
        ADD_FAILURE() << "ran on an old Node.js";
    } catch (const AssistantFailure &failure) {
        EXPECT_EQ(failure.message(), text);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFileInfo::exists(root + "/npm.log"));
}

TEST_F(ACPBackendIntegrationTest, TransportKeepsTheLast1200CharactersOfErrors)
{
    auto transport = Testing::awaitTask(ProcessTransport::launch(
        "/bin/sh", {"-c", "head -c 4000 /dev/zero | tr '\\0' a >&2; head -c 1000 /dev/zero | tr '\\0' b >&2"},
        site, QProcessEnvironment::systemEnvironment()));
    bool closed = false;
    transport->onClose = [&] { closed = true; };
    const QDeadlineTimer deadline(10000);
    while (!closed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(closed);
    EXPECT_EQ(transport->diagnostics(), QString(200, 'a') + QString(1000, 'b'));
}

} // namespace

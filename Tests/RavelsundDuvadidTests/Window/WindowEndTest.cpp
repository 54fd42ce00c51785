/*
 * Launches an agent, an install, a build and a preview server from one main window, each as a
 * shell script that refuses SIGTERM, then closes the window or ends the application's work and
 * checks that all of them are gone. The fixture writes the scripts into a temporary folder and
 * points RAVELSUND_TEST_PATH at the one with the tools. Each script and its child report their
 * process ids through files there, which the test reads before it ends anything. From then on it
 * keeps only the ids, a QPointer to the window and a weak reference to the model, so it holds
 * nothing alive that it expects to go.
 */
#include "App/RavelsundDuvadidApp.h"
#include "Assistant/ACPAgent.h"
#include "Assistant/ACPBackend.h"
#include "Assistant/CLIBackend.h"
#include "Assistant/ClaudeSession.h"
#include "Foundation/ShellQuote.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Support/ProcessGone.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RunUntil.h"
#include "Tooling/Shell.h"
#include "Window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// Everything a window starts, each by a stand-in program that ignores
// SIGTERM and starts a child that ignores it too; both write their process
// ids: the assistant's agent (over ACP or the command line), an environment
// fix ("npm"), a build ("npx") and the preview server ("node").
class WindowEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QSettings().clear();
        MainWindow::setDidAutoOpen(true);
        m_bin = m_folder.filePath("bin");
        m_site = m_folder.filePath("site");
        m_agent = m_folder.filePath("agent");
        QDir().mkpath(m_bin);
        QDir().mkpath(m_site + "/node_modules/.bin");
        QDir().mkpath(m_site + "/node_modules/astro");
        QDir().mkpath(m_agent + "/node_modules/.bin");
        write(m_site + "/package.json", "{\"name\": \"site\"}\n");
        write(m_site + "/node_modules/.bin/astro", "#!/bin/sh\n", true);
        write(m_site + "/node_modules/astro/package.json", R"({"name":"astro","bin":{"astro":"astro.js"}})", false);
        write(m_site + "/node_modules/astro/astro.js", "", false);
        write(m_bin + "/npm", stubborn("npm"), true);
        write(m_bin + "/npx", stubborn("npx"), true);
        // A version query, as first or second argument (node astro.js --version), is answered and
        // ends at once; without this branch it would hang in the endless loop and write the id
        // file too early. The second "#!/bin/sh", which stubborn() adds, is a plain shell comment
        // here.
        write(m_bin + "/node", "#!/bin/sh\nif [ \"$1\" = --version ] || [ \"$2\" = --version ]; then echo v22.1.0; exit 0; fi\n" + stubborn("node"),
              true);
        // Lies beside m_bin, not in it: the test hands its full path to CLIBackend.
        write(m_folder.filePath("claude"), stubborn("claude"), true);
        write(ACPAgent::program(m_agent), stubborn("acp"), true);
        QFile::copy(ACPAgent::bundledLockfile(), m_agent + "/package-lock.json");
        QSettings().setValue("claude.agentFolder", m_agent);
        m_testPath = qgetenv("RAVELSUND_TEST_PATH");
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(m_bin));
    }
    // Runs before the members are destroyed, so the scripts and their folder still exist while the
    // remaining tasks get up to ten seconds to finish.
    void TearDown() override
    {
        qputenv("RAVELSUND_TEST_PATH", m_testPath);
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
    }

    static void write(const QString &path, const QByteArray &text, bool executable = false)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    // The single quotes close before the child's path and open again after it, which joins the
    // path to the one argument of "sh -c". "$$" stays inside those quotes, so the inner shell
    // expands it and the child writes its own id, not its parent's. The "&" lets the script go on
    // to write its own. Killing the script alone leaves the child running, so ending one process
    // per program is not enough to pass.
    QByteArray stubborn(const QString &name) const
    {
        const QString own = shellQuoted(m_folder.filePath(name + ".pid"));
        const QString child = m_folder.filePath(name + "-child.pid");
        return ("#!/bin/sh\ntrap '' TERM\n"
                "sh -c 'trap \"\" TERM; echo $$ > '" + shellQuoted(child) + "'; while :; do sleep 1; done' &\n"
                "echo $$ > " + own + "\nwhile :; do sleep 1; done\n")
            .toUtf8();
    }

    // The process ids of every stand-in and its child, once all run.
    std::vector<pid_t> started(const QStringList &names)
    {
        std::vector<pid_t> pids;
        for (const QString &name : names) {
            for (const QString &file : {name + ".pid", name + "-child.pid"}) {
                const QString path = m_folder.filePath(file);
                // Waits for content, not for the file: the shell's redirection creates it empty
                // before echo writes the id.
                if (!Testing::runUntil([&] { return QFile(path).size() > 0; }, 30000)) {
                    ADD_FAILURE() << file.toStdString() << " never appeared";
                    // A missing id leaves the list short, and the caller's check of its size then
                    // ends the test.
                    continue;
                }
                QFile in(path);
                in.open(QIODevice::ReadOnly);
                pids.push_back(pid_t(in.readAll().trimmed().toInt()));
                in.close();
                // The next case uses the same file names; a file left here would hand it the ids
                // of processes that are already gone.
                QFile::remove(path);
            }
        }
        return pids;
    }

    QTemporaryDir m_folder;
    QString m_bin;
    QString m_site;
    QString m_agent;
    QByteArray m_testPath;
};

} // namespace

// Within two seconds after its window closed, or the application ended,
// nothing the window started runs, and the window's model is gone.
TEST_F(WindowEndTest, NothingAWindowStartedOutlivesIt)
{
    enum class How { closeWindow, quit };
    struct Case
    {
        const char *name;
        bool commandLine;
        How how;
    } cases[] = {
        {"command-line agent, window closed", true, How::closeWindow},
        {"ACP agent, window closed", false, How::closeWindow},
        {"ACP agent, application ends", false, How::quit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<MainWindow> window = new MainWindow;
        window->show();
        std::shared_ptr<SiteModel> model = window->sharedModel();
        const QString claude = m_folder.filePath("claude");
        const bool commandLine = c.commandLine;
        model->assistant()->claude()->setBackendFactory([claude, commandLine](AssistantBackendKind) -> std::unique_ptr<AssistantBackend> {
            if (commandLine)
                return std::make_unique<CLIBackend>(claude);
            return std::make_unique<ACPBackend>([]() -> QCoro::Task<bool> { co_return true; });
        });
        model->assistant()->launch(model->assistant()->claude()->send(
            "Hallo", std::nullopt, m_site, ClaudeScope::site(), QString(), QString(), std::nullopt));
        model->preview()->launch(model->preview()->environment()->apply(EnvironmentCheck::Fix::npmInstall, m_site));
        // The lambda captures nothing and takes the site and the stop token as parameters: a
        // coroutine copies its parameters into its frame, while captures would die with this
        // temporary lambda at the end of the statement.
        model->launch([](QString site, std::stop_token stop) -> QCoro::Task<> {
            co_await Shell::run("npx --no-install astro build", site, [](const QString &) {}, stop);
        }(m_site, model->stopToken()));
        model->preview()->launch(model->preview()->duvadid()->start(m_site));
        const std::vector<pid_t> pids = started({commandLine ? "claude" : "acp", "npm", "npx", "node"});
        ASSERT_EQ(pids.size(), 8u);
        // Without this check, programs that had ended by themselves would pass as ended by the
        // window.
        for (const pid_t pid : pids)
            ASSERT_FALSE(Testing::processGone(pid)) << pid;

        // The test's own shared reference has to go first, or the model could not expire.
        const std::weak_ptr<SiteModel> released = model;
        model.reset();
        if (c.how == How::closeWindow) {
            // The install still runs, so closing asks first; the person
            // agrees to end it.
            RecordingDialogPresenter presenter;
            // The answer must be in place before close(), which asks the question.
            presenter.answers = {QStringLiteral("Abbrechen und beenden")};
            window->close();
            // The closed window goes as it goes in the application, from
            // the event loop (qWaitFor delivers its deferred deletion).
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 1000));
        } else {
            RavelsundDuvadidApp::finishWork(std::chrono::seconds(2));
            delete window.data();
        }
        EXPECT_TRUE(Testing::runUntil(
            [&] { return std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return Testing::processGone(pid); }); },
            2000));
        // The wait above only tells that some process is left; this names each one.
        for (const pid_t pid : pids)
            EXPECT_TRUE(Testing::processGone(pid)) << pid << " still runs";
        // The weak reference expires when the last shared one is dropped, so a task that still
        // holds the model shows up here.
        EXPECT_TRUE(Testing::runUntil([&] { return window.isNull() && released.expired(); }, 2000));
    }
}

// The assistant from the main window, the way a person uses it, with the
// scripted ACP agent (official SDK) as the installed agent program.
#include "Model/Assistant/SiteAssistant.h"
#include "Model/Opening/SiteOpening.h"
#include "Assistant/ACPAgent.h"
#include "AssistantPanel/ChangesBox.h"
#include "AssistantPanel/ClaudePanel.h"
#include "Assistant/ClaudeSession.h"
#include "AssistantPanel/PermissionBox.h"
#include "AssistantPanel/PromptField.h"
#include "Foundation/ShellQuote.h"
#include "Model/Lists/EntryRef.h"
#include "Model/SiteFixture.h"
#include "Model/Lists/SidebarItem.h"
#include "Assistant/ScriptedBackend.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Window/WindowViewState.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// The folder is fixed when the tests are built, so the result does not depend on the working
// directory.
QString fixture(const QString &relative)
{
    return QStringLiteral(RAVELSUND_FIXTURES_DIR "/") + relative;
}

// Sets up a machine on which everything looks installed: stub programs for claude and npm, a thin
// wrapper around the real node, and an agent folder whose launcher starts the scripted agent. The
// test itself then uses only the window.
class ClaudePanelIntegrationTest : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        ASSERT_TRUE(QFileInfo::exists(fixture("Assistant/acp-agent/node_modules/@agentclientprotocol/sdk")))
            << "run scripts/install-deps";
        // Settings and the auto-open flag outlive a single test, so both are put into a known
        // state before a window exists.
        QSettings().clear();
        MainWindow::setDidAutoOpen(false);
        oldHome = qgetenv("HOME");
        // Resolved to its canonical form, because a temporary folder may be reached through a
        // symbolic link and paths would then differ in spelling.
        const QString root = QFileInfo(m_folder.path()).canonicalFilePath();
        home = root + "/home";
        qputenv("HOME", home.toUtf8());
        writeProgram(home + "/.local/bin/claude", "#!/bin/sh\n");
        // A node that reports the version the agent needs and runs the real one.
        const QString bin = root + "/bin";
        // Only a first argument of --version gets the fixed answer; every other call is passed on
        // with its arguments unchanged. The exec replaces the shell, so the real node receives
        // signals and returns its own exit code.
        writeProgram(bin + "/node", ("#!/bin/sh\nif [ \"$1\" = --version ]; then echo v22.1.0; exit 0; fi\nexec " +
                                     shellQuoted(QStandardPaths::findExecutable("node")) + " \"$@\"\n")
                                        .toUtf8());
        writeProgram(bin + "/npm", "#!/bin/sh\nexit 0\n");
        qputenv("RAVELSUND_TEST_PATH", bin.toUtf8());
        // The agent installed as a finished install leaves it.
        const QString agent = root + "/agent";
        QSettings().setValue("claude.agentFolder", agent);
        QDir().mkpath(agent + "/node_modules/.bin");
        // Copied from the application's own lockfile, so the pretended installation keeps matching
        // when that file is updated.
        QFile::copy(ACPAgent::bundledLockfile(), agent + "/package-lock.json");
        writeProgram(agent + "/node_modules/.bin/claude-agent-acp",
                     ("#!/bin/sh\nexec node " + shellQuoted(fixture("Assistant/acp-agent/agent.mjs")) + "\n").toUtf8());
        site = copySite("blog");
    }
    void TearDown() override
    {
        // The variables are process-wide and would otherwise point later tests to a folder that no
        // longer exists.
        qunsetenv("RAVELSUND_TEST_PATH");
        qputenv("HOME", oldHome);
        QSettings().clear();
        SiteFixture::TearDown();
    }

    // Looks in the model's list and not on the disk, because the list is updated only after the
    // file has changed. A missing blog collection counts as not listed.
    static bool lists(const SiteModel &model, const QString &path)
    {
        const auto found = model.entries().find(QStringLiteral("blog"));
        if (found == model.entries().end())
            return false;
        for (const EntryRef &entry : found->second)
            if (entry.relativePath == path)
                return true;
        return false;
    }

    QByteArray oldHome;
    QString home;
    QString site;
};

TEST_F(ClaudePanelIntegrationTest, WritesAnEntryAfterPermissionAndDiscardsItAgain)
{
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Key events need a window that is really shown, hence the wait before the first shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SiteModel &model = window.model();
    awaitTask(model.siteOpening()->open(site));
    model.setSidebarSelection(SidebarItem::collection("blog"));

    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ClaudePanel *panel = window.content()->claudePanel();
    ASSERT_TRUE(panel);
    // Being visible is not enough: the search for the program ends later, and only then does the
    // next line say something about availability.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && model.assistant()->claude()->located(); }, 30000));
    ASSERT_FALSE(panel->isUnavailable());

    QTest::keyClicks(panel->promptField(), "eintrag von-claude");
    QTest::keyClick(panel->promptField(), Qt::Key_Return);
    // Sending empties the field at once, before the agent has answered.
    EXPECT_EQ(panel->prompt(), "");

    // The agent asks before it runs its command; "Erlauben" lets it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->permissionBox()->isVisible(); }, 60000))
        << model.assistant()->claude()->items().size();
    EXPECT_EQ(panel->permissionBox()->title(), "Claude möchte einen Befehl ausführen");
    panel->permissionBox()->allowButton()->click();

    const QString entry = "src/content/blog/von-claude.md";
    // Three conditions together: the run has ended, the tasks that follow it are done, and the new
    // entry has reached the list. Checking only the first could be too early for the selection and
    // the changes box.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model.assistant()->claude()->isRunning() && SiteModel::runningTasks() == 0 && lists(model, entry); },
        60000));
    EXPECT_TRUE(QFileInfo::exists(site + "/" + entry));
    EXPECT_EQ(model.selectedEntry(), std::optional<QString>(entry));
    ASSERT_TRUE(panel->changesBox()->isVisible());
    ASSERT_EQ(panel->changesBox()->pathButtons().size(), 1);
    EXPECT_EQ(panel->changesBox()->pathButtons().first()->toolTip(), entry);
    EXPECT_EQ(model.assistant()->claude()->items().back().text, "Angelegt.");

    // "Verwerfen …" and the confirmation put it into the trash.
    RecordingDialogPresenter presenter;
    presenter.answers = {"Verwerfen"};
    panel->changesBox()->discardButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lists(model, entry) && SiteModel::runningTasks() == 0; }, 30000));
    ASSERT_EQ(presenter.requests.size(), 1);
    // The path stands on a line of its own at the end of the question, so the person sees which
    // file will go.
    EXPECT_TRUE(presenter.requests[0].message.endsWith("\n" + entry));
    EXPECT_FALSE(QFileInfo::exists(site + "/" + entry));
    EXPECT_FALSE(panel->changesBox()->isVisible());

    // Closing the inspector ends the request for the panel.
    window.content()->setInspectorPresented(false);
    EXPECT_FALSE(window.content()->viewState()->showClaude());
    EXPECT_FALSE(panel->isVisible());
}

} // namespace

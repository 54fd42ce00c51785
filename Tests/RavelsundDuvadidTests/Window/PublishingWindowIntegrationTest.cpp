/*
 * Takes one title through a whole publication in the real window, against a git server and a fake
 * host for the build status. Two editors change the same line, the window asks which version to
 * keep, and the result is checked on the server and in the status bar. Background synchronisation
 * is kept out of the way so that the conflict arises at publishing, and the build is followed on
 * an accelerated clock.
 */
#include "Window/MainWindow.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Opening/SiteOpening.h"

#include "Model/Git/GitWorkspace.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Foundation/CancellationError.h"
#include "Support/FakeGitea.h"
#include "Support/GitSiteFixture.h"
#include "Window/ConflictRow.h"
#include "Window/ConflictsSheet.h"
#include "Window/ContentView.h"
#include "Window/WindowStatusBar.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

namespace {

class PublishingWindowIntegration : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        // Has to be set before the window is constructed in the test, and is static, so TearDown
        // puts it back once the window is gone.
        MainWindow::setDidAutoOpen(true);
    }
    void TearDown() override
    {
        window.reset();
        MainWindow::setDidAutoOpen(false);
        GitSiteFixture::TearDown();
    }

    // The model belongs to the window, so this may be called only after the window has been made.
    SiteModel &model() { return window->model(); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<FakeGitea> gitea;
    // The clock of the build watch. It moves only when the injected wait function adds to it.
    std::chrono::milliseconds now{0};
};

TEST_F(PublishingWindowIntegration, EditPublishDecideAndFollowTheBuild)
{
    makeGitSite("verein", "anna/site.git");
    const QString menus = "src/data/menus.json";
    // The menu is committed and pushed before the site is opened, so that local copy and server
    // start from the same main branch.
    writeText(m_site + "/" + menus, R"([{"id":"main","title":"Hauptmenü","items":[{"label":"Start","href":"/"}]}])");
    git(m_site, {"commit", "-q", "-am", "Menü"});
    git(m_site, {"push", "-q", authUrl(), "main"});
    gitea = std::make_unique<FakeGitea>();
    gitea->addToken("tok", "anna");
    gitea->addRepository({"anna", "site", true, false, {"tok"}});
    // The answer for a commit without a report: an empty state. It keeps the status bar blank at
    // first and on "wartet" after publishing.
    gitea->unknownCommitStatus = R"({"state":"","statuses":[]})";
    m_server->answerApiFrom(gitea.get());
    helperKnowsAnna();

    window = std::make_unique<MainWindow>();
    // Delays of an hour do not run out during the test, so no delayed synchronisation starts by
    // itself.
    model().git()->setSyncDelays({1h, 1h});
    // The build is asked every 10 s of a clock that runs 50 times faster.
    model().git()->setBuildWatchTiming({[this] { return now; },
                                 [this](std::chrono::milliseconds duration, std::stop_token stop) -> QCoro::Task<> {
                                     // An interval of 10 s really sleeps 200 ms, and the clock
                                     // then moves on by the full 10 s. A stop is noticed after the
                                     // sleep and ends the wait with an exception.
                                     QCoro::Task<> tick = QCoro::sleepFor(duration / 50);
                                     co_await tick;
                                     now += duration;
                                     if (stop.stop_requested())
                                         throw CancellationError();
                                 }});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    model().launch(model().siteOpening()->open(m_site));
    // Opened, and the first synchronisation has put the draft on the server.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model().root() && !model().siteOpening()->info() && !model().git()->draftSyncTask()->isActive() && !model().isBusy();
        },
        30000));
    // The text behind the assertion is evaluated only on failure, when the message has a value and
    // may be dereferenced.
    ASSERT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();
    ASSERT_EQ(model().mode(), SiteMode::Git);
    // Nothing may fetch the other editor's change early; it has to be met by the publication
    // itself.
    model().git()->draftSyncTask()->stop();
    auto *bar = window->findChild<WindowStatusBar *>();
    auto *button = window->findChild<QToolButton *>("publishButton");
    ASSERT_TRUE(bar && button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(bar->buildText(), "") << "nothing reported for what is online";

    // The other editor changes the same title on the draft.
    const QString entry = "src/content/news/eintrag-1.md";
    // The clone comes first, because the pushed text is made from its copy of the entry. Changing
    // the very line that Anna will type is what causes the conflict.
    cloneOther();
    otherPushes(entry, readText(other() + "/" + entry).replace("title: Eintrag 1", "title: Von Berta").toUtf8());

    // A person types a title and publishes with the keyboard, unsaved.
    QApplication::setActiveWindow(window.get());
    model().changeSelection([&] { model().setSidebarSelection(SidebarItem::collection("news")); });
    model().changeSelection([&] { model().setSelectedEntry(entry); });
    // Typing must wait until the entry is loaded, or the form could still be missing or be
    // replaced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().draft().empty() && !model().entryLoading()->visible(); }, 10000));
    auto *form = window->content()->inspectorColumn()->findChild<FieldForm *>();
    ASSERT_NE(form, nullptr);
    // The title may be edited in a multi-line or a single-line field; the test accepts either.
    QWidget *editor = form->row("title")->findChild<QPlainTextEdit *>();
    if (!editor)
        editor = form->row("title")->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Selects the old title, so that the typed one replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Von Anna");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().hasChanges(); }, 5000));
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);

    ConflictsSheet *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->findChild<ConflictsSheet *>()) && sheet->isVisible(); },
                                30000))
        << model().status().toStdString() << " / " << model().errorMessage().value_or("-").toStdString();
    // The publication is halted at the question, not finished, so a second one must not be
    // startable.
    EXPECT_FALSE(button->isEnabled()) << "busy while publishing";
    const auto rows = sheet->findChildren<ConflictRow *>();
    // One row, since the two sides differ in a single field.
    ASSERT_EQ(rows.size(), 1);
    rows[0]->findChild<QRadioButton *>("chooseLocal")->click();
    sheet->findChild<QPushButton *>("confirmButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isBusy(); }, 30000));
    ASSERT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();

    EXPECT_TRUE(onServer("main", entry).contains("title: Von Anna"));
    EXPECT_TRUE(model().status().startsWith("Veröffentlicht und mit Änderungen anderer zusammengeführt"))
        << model().status().toStdString();
    EXPECT_EQ(bar->statusText(), model().status());
    EXPECT_EQ(bar->buildText(), "Build: wartet auf den Server …");
    EXPECT_EQ(bar->buildSymbol(), "hourglass");
    EXPECT_TRUE(button->isEnabled());

    // The host reports the build of what went live.
    const QString live = git(m_srv + "/" + m_repository, {"rev-parse", "main"}).trimmed();
    gitea->setCommitStatus("anna/site", live,
                           R"({"state":"pending","statuses":[{"context":"ci","status":"pending",)"
                           R"("target_url":"https://ci.example/run/1"}]})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->buildText() == "Wird veröffentlicht (Build läuft) …"; }, 20000))
        << bar->buildText().toStdString();
    EXPECT_TRUE(bar->logButton()->isVisible());
    // The same commit now reports success. The address of the log is still sent, but the button
    // for it has to go once the site is online.
    gitea->setCommitStatus("anna/site", live,
                           R"({"state":"success","statuses":[{"context":"ci","status":"success",)"
                           R"("target_url":"https://ci.example/run/1"}]})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->buildText() == "Online"; }, 20000)) << bar->buildText().toStdString();
    EXPECT_EQ(bar->buildSymbol(), "checkmark.seal");
    EXPECT_FALSE(bar->logButton()->isVisible());
}

} // namespace

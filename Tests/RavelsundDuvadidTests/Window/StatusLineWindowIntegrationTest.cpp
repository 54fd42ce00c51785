#include "Window/MainWindow.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Opening/SiteOpening.h"

#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Git/GitNetworkStream.h"
#include "Model/Git/GitWorkspace.h"
#include "Support/GitSiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/SilentServer.h"
#include "Window/ContentView.h"
#include "Window/EntryListView.h"
#include "Window/SiteAccountSheet.h"
#include "Window/WindowStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

namespace {

const QString hallo = "src/content/blog/hallo-welt.md";
const QString ueber = "src/content/blog/ueber-uns.md";

// The main window over a Git copy of the blog site on the loopback Git
// server; the background synchronisation runs only when a test asks.
class StatusLineWindowIntegration : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        MainWindow::setDidAutoOpen(true);
        m_limits = GitNetworkStream::limits();
        makeGitSite();
        helperKnowsAnna();
    }
    void TearDown() override
    {
        window.reset();
        MainWindow::setDidAutoOpen(false);
        GitNetworkStream::setLimits(m_limits);
        GitSiteFixture::TearDown();
    }

    SiteModel &model() { return window->model(); }
    WindowStatusBar *bar() { return window->findChild<WindowStatusBar *>(); }

    bool settled(int ms = 30000)
    {
        return QTest::qWaitFor(
            [&] { return !model().git()->draftSyncTask()->isActive() && !model().isBusy() && !model().isSaving(); }, ms);
    }

    void openWindow(QSize size)
    {
        window = std::make_unique<MainWindow>();
        model().git()->setSyncDelays({1h, 1h});
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        model().launch(model().siteOpening()->open(m_site));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().root() && !model().siteOpening()->info(); }, 30000));
        ASSERT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();
        ASSERT_EQ(model().mode(), SiteMode::Git);
        ASSERT_TRUE(settled());
    }

    void select(const QString &entry)
    {
        model().changeSelection([&] { model().setSidebarSelection(SidebarItem::collection("blog")); });
        model().changeSelection([&] { model().setSelectedEntry(entry); });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model().loadedText() == readText(m_site + "/" + entry) && !model().entryLoading()->visible(); },
            10000));
    }

    // Types a title into the fields pane, as a person does.
    void typeTitle(const QString &title)
    {
        auto *form = window->content()->inspectorColumn()->findChild<FieldForm *>();
        ASSERT_NE(form, nullptr);
        FieldRow *row = form->row("title");
        ASSERT_NE(row, nullptr);
        QWidget *editor = row->findChild<QPlainTextEdit *>();
        if (!editor)
            editor = row->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().hasChanges(); }, 5000));
    }

    // Types a title and saves it with Ctrl+S; returns once the save ended.
    void saveTitle(const QString &title)
    {
        typeTitle(title);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model().hasChanges() && !model().isSaving(); }, 10000));
    }

    // Alerts are answered at once.
    RecordingDialogPresenter presenter;
    std::unique_ptr<MainWindow> window;
    GitNetworkStream::Limits m_limits;
};

// Text that fits its label whole: inside the window's visible area, as
// high as its lines wrapped at the label's width.
::testing::AssertionResult shownWhole(QLabel *label)
{
    if (!label->isVisible())
        return ::testing::AssertionFailure() << "hidden";
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 100000),
                                                           Qt::TextWordWrap, label->text());
    if (needed.width() > label->contentsRect().width() || needed.height() > label->contentsRect().height())
        return ::testing::AssertionFailure() << "needs " << needed.width() << "×" << needed.height() << ", has "
                                             << label->contentsRect().width() << "×"
                                             << label->contentsRect().height();
    if (label->visibleRegion().boundingRect() != label->rect())
        return ::testing::AssertionFailure() << "cut off by the window: " << label->visibleRegion().boundingRect().width()
                                             << " of " << label->width() << " px in sight";
    return ::testing::AssertionSuccess();
}

} // namespace

// While a transfer waits for a server that stopped answering, the status
// line says which one runs: the synchronisation asked for with
// "Abgleichen", the upload of a saved edit, the publication. Once it ended,
// the line no longer says so.
TEST_F(StatusLineWindowIntegration, TheStatusSaysWhichTransferRunsWhileTheServerHangs)
{
    openWindow({1100, 720});
    select(hallo);
    GitNetworkStream::setLimits({5s, 1, 3s});
    auto *sync = window->findChild<QAction *>("syncDraft");
    auto *publish = window->findChild<QToolButton *>("publishButton");
    ASSERT_TRUE(sync && publish);
    struct Case
    {
        const char *name;
        QString doing;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"Abgleichen", "Gleiche mit dem Server ab …", [&] { sync->trigger(); }},
        {"upload after a save", "Lade den Entwurf hoch …",
         [&] {
             saveTitle("Hallo Server");
             model().git()->scheduleDraftSync(0ms);
         }},
        {"Veröffentlichen", "Veröffentliche …", [&] { publish->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SilentServer silent;
        awaitTask(model().git()->site()->setOrigin(silent.url("site.git")));
        model().setErrorMessage(std::nullopt);
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.connected(0); }, 20000));
        EXPECT_TRUE(model().isBusy());
        EXPECT_EQ(bar()->statusText(), c.doing);
        EXPECT_TRUE(shownWhole(bar()->findChild<QLabel *>("statusText")));
        ASSERT_TRUE(settled());
        EXPECT_NE(bar()->statusText(), c.doing);
    }
}

// "Veröffentlichen" pressed while the save of "Sichern" still commits: the
// publication takes the saved edit along, and its outcome is what the
// status line says at the end, not the save's report.
TEST_F(StatusLineWindowIntegration, APublicationRightAfterASaveKeepsTheLastWord)
{
    openWindow({1100, 720});
    select(ueber);
    typeTitle("Über den Verein");
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    // The edit is written; the save still commits it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readText(m_site + "/" + ueber).contains("title: Über den Verein"); }, 10000));
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(settled());
    ASSERT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();
    EXPECT_TRUE(onServer("main", ueber).contains("title: Über den Verein"));
    EXPECT_EQ(model().status(), "Veröffentlicht");
    EXPECT_EQ(bar()->statusText(), "Veröffentlicht");
    EXPECT_EQ(bar()->gitInfoText(), "Alles veröffentlicht");
}

// One file uploaded but not published and one saved while the server is
// away: the summary counts each for what it says, and shows whole beside
// the open fields pane, on a small screen and a large one.
TEST_F(StatusLineWindowIntegration, TheDraftSummaryCountsWhatItNamesAndShowsWholeBesideTheFields)
{
    openWindow({1100, 720});
    select(hallo);
    saveTitle("Hallo zusammen");
    model().git()->scheduleDraftSync(0ms);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(onServer("entwurf", hallo).contains("title: Hallo zusammen"));
    EXPECT_EQ(bar()->gitInfoText(), "1 Dateien im Entwurf, nicht veröffentlicht");

    // The server is away (nothing listens at its port): the next save
    // stays on this computer.
    awaitTask(model().git()->site()->setOrigin("http://127.0.0.1:9/site.git"));
    select(ueber);
    saveTitle("Über den Verein");
    model().git()->scheduleDraftSync(0ms);
    ASSERT_TRUE(settled());
    EXPECT_EQ(model().status(), "Auf diesem Computer gesichert, noch nicht hochgeladen (Server nicht erreichbar?)");
    EXPECT_EQ(bar()->gitInfoText(), "2 Dateien im Entwurf, nicht veröffentlicht, davon 1 noch nicht hochgeladen");

    for (const QSize size : {QSize(1100, 720), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::processEvents();
        ASSERT_TRUE(window->content()->inspectorColumn()->isVisible()) << "the fields pane is open";
        auto *info = bar()->findChild<QLabel *>("gitInfo");
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(info); }, 2000)) << shownWhole(info).message();
        EXPECT_TRUE(shownWhole(bar()->findChild<QLabel *>("statusText")));
    }
}

// Another account for the site opens it again; the person stays at the
// collection and entry they had open, also one outside the first
// collection, which an opening selects by itself.
TEST_F(StatusLineWindowIntegration, AnAccountChangeKeepsTheCollectionAndEntry)
{
    openWindow({1100, 720});
    ASSERT_EQ(model().schemas().front().name, "authors");
    select(ueber);
    model().setRequestedAction(WebsiteAction::of(WebsiteAction::Kind::siteAccount));
    SiteAccountSheet *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->content()->siteAccountSheet()) && sheet->isVisible(); },
                                5000));
    sheet->otherAccountField()->setText("anna");
    sheet->applyButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return git(m_site, {"config", "--get", "remote.origin.url"}).trimmed() == authUrl().remove(":tok"); },
        20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().siteOpening()->info(); }, 20000));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();
    EXPECT_EQ(model().sidebarSelection(), SidebarItem::collection("blog"));
    EXPECT_EQ(model().selectedEntry(), ueber);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().loadedText() == readText(m_site + "/" + ueber); }, 10000));
    auto *list = window->findChild<EntryListView *>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list()->currentIndex().data().toString(), "Über uns");
}

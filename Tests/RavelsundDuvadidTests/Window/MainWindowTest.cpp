/*
 * Tests the main window from an empty start to an open site: title, sizes, menus, messages, the
 * folder chooser and the column layout. Most tests build a real MainWindow, change its SiteModel
 * or ContentView and read the result back from the widgets. Opening a site runs asynchronously, so
 * those tests wait until the model has a root and the opening info is gone. The settings and the
 * static auto-open flag are shared by all windows, and the fixture resets both around each test.
 * The opening overlay and the command line are tested without a window of this kind.
 */
#include "Window/MainWindow.h"

#include "App/CommandLine.h"
#include "App/RavelsundDuvadidApp.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/OpenModels.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProjectModel/RecentSites.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/OpeningOverlay.h"
#include "Window/RecentSitesMenu.h"
#include "Window/WebsiteMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// Gives each test cleared settings, a cleared auto-open flag and a temporary folder, together with
// helpers that open the blog site in a window.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QSettings outlives a test, so a site remembered by one test would otherwise be reopened
        // by the next test's window.
        QSettings().clear();
        MainWindow::setDidAutoOpen(false);
    }
    void TearDown() override
    {
        // Cleared again at the end, so tests outside this fixture don't inherit the settings or
        // the flag either.
        QSettings().clear();
        MainWindow::setDidAutoOpen(false);
    }

    // A copy of the blog fixture with its committed schemas.
    QString blogSite()
    {
        // The folder must be called "blog", because the window and the recent sites list name a
        // site after its folder.
        const QString target = QDir(m_folder.path()).filePath(QStringLiteral("blog"));
        QDir().mkpath(target);
        QString reason;
        EXPECT_TRUE(Testing::copyFixtureSite(QStringLiteral("blog"), target, false, &reason)) << reason.toStdString();
        // The schemas are copied in a step of their own, from the fixture's folder straight into
        // the copy. Plain files are taken, subfolders are not.
        const QDir schemas(Testing::fixtureSitePath(QStringLiteral("blog")) + QStringLiteral("/.astro/collections"));
        QDir().mkpath(target + QStringLiteral("/.astro/collections"));
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), target + QStringLiteral("/.astro/collections/") + file);
        return target;
    }

    // The window shown with the empty state first, then the blog site
    // opened in it.
    void showAndOpenBlog(MainWindow &window)
    {
        // Returns nothing so that it can use ASSERT. A failed ASSERT leaves just this helper, and
        // a caller that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        const QString site = blogSite();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.model().launch(window.model().siteOpening()->open(site));
        // Both conditions count: the root says which site is open, and the missing info says that
        // the opening has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().root() && !window.model().siteOpening()->info(); }, 20000));
    }

    // The blog entry "Hallo Welt" selected, with the inspector asked for.
    static void selectEntryWithInspector(MainWindow &window)
    {
        window.model().setSidebarSelection(SidebarItem::collection("blog"));
        window.model().setSelectedEntry(QStringLiteral("src/content/blog/hallo-welt.md"));
        window.content()->setShowInspector(true);
    }

    // Tells whether the split view is the page on top of the content's stacked layout. It is false
    // for the empty state, for the full preview, and if the layout were of another type.
    static bool showsSite(const MainWindow &window)
    {
        auto *stack = qobject_cast<QStackedLayout *>(window.content()->layout());
        return stack && stack->currentWidget() == window.content()->splitView();
    }

    // Deleted with its contents when the fixture is destroyed, which is after TearDown.
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(MainWindowTest, OpensWithTitleAndSizesAndTheEmptyState)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No title of its own: the desktop shows the application's name alone,
    // not "Ravelsund CMS – Vorschau — Ravelsund CMS (Beta)".
    EXPECT_EQ(window.windowTitle(), QString());
    // The model does have a title for the empty state; the window leaves it out.
    EXPECT_EQ(window.model().windowTitle(), QStringLiteral("Ravelsund CMS – Vorschau"));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_EQ(window.minimumSize(), QSize(900, 460));
    EXPECT_FALSE(showsSite(window));
    auto *openFolder = window.findChild<QPushButton *>(QStringLiteral("openFolderButton"));
    ASSERT_NE(openFolder, nullptr);
    EXPECT_TRUE(openFolder->isVisible());
}

// Sets the root and the mode directly on the model, so no site is read from disk and the title can
// be checked right after each change.
TEST_F(MainWindowTest, TheTitleNamesTheFolderAndInGitModeTheAuthor)
{
    MainWindow window;
    SiteModel &model = window.model();
    // The trailing slash must not lead to an empty folder name: ".../verein/" gives "verein".
    model.setRoot(QStringLiteral("/home/anna/Sites/verein/"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("verein"));
    // Outside Git mode the author is kept in the model but left out of the title, which changes
    // once the mode does.
    model.git()->setAuthorName(QStringLiteral("Anna Berg"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("verein"));
    model.setMode(SiteMode::Git);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("verein · Anna Berg"));
    model.git()->setAuthorName(QStringLiteral("Jo"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("verein · Jo"));
    // Without a root the title is empty again, although the mode is still Git and the author is
    // still set.
    model.setRoot(std::nullopt);
    EXPECT_EQ(window.windowTitle(), QString());
}

TEST_F(MainWindowTest, TheFolderChooserOpensTheChosenSiteInTheWindow)
{
    const QString site = blogSite();
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The click returns while the chooser is open, so the chooser must be shown without an event
    // loop of its own; otherwise the lines below would not be reached.
    window.findChild<QPushButton *>(QStringLiteral("openFolderButton"))->click();
    ASSERT_TRUE(window.content()->showImporter());
    QFileDialog *chooser = window.content()->folderChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);

    chooser->selectFile(site);
    // QFileDialog makes accept() protected, so it is called by name through the meta-object, as if
    // the user had confirmed the folder.
    QMetaObject::invokeMethod(chooser, "accept");
    EXPECT_FALSE(window.content()->showImporter());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().root().has_value() && !window.model().siteOpening()->info(); }, 20000));
    EXPECT_TRUE(showsSite(window));
    // Canonical paths are compared because the temporary folder can lie behind a symbolic link and
    // the two spellings could then differ.
    EXPECT_EQ(QDir(*window.model().root()).canonicalPath(), QDir(site).canonicalPath());
    EXPECT_GE(window.content()->sidebarColumn()->minimumWidth(), 180);
    EXPECT_GE(window.content()->contentColumn()->minimumWidth(), 220);
}

// The flag is static, so the first window to reopen a site uses it up for the whole process.
TEST_F(MainWindowTest, OnlyTheFirstWindowReopensTheLastSite)
{
    const QString site = blogSite();
    QSettings().setValue(QStringLiteral("lastSite"), site);

    RavelsundDuvadidApp app;
    MainWindow *first = app.newMainWindow();
    MainWindow *second = app.newMainWindow();
    EXPECT_TRUE(MainWindow::didAutoOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->model().root().has_value() && !first->model().siteOpening()->info(); }, 20000));
    // Checked after the first window has finished opening, by which time an opening in the second
    // would have left an info or a root.
    EXPECT_FALSE(second->model().root().has_value());
    EXPECT_FALSE(second->model().siteOpening()->info().has_value());
}

// Covers two separate reasons to open nothing: the remembered folder is gone, or the
// "openLastSite" setting is off. One presenter watches both windows and must stay without
// requests.
TEST_F(MainWindowTest, AMissingLastSiteOrReopeningSwitchedOffOpensNothingAndSaysNothing)
{
    RecordingDialogPresenter presenter;
    QSettings().setValue(QStringLiteral("lastSite"), m_folder.filePath(QStringLiteral("gibt-es-nicht")));
    {
        MainWindow window;
        window.show();
        // Runs the event loop for a moment, so that an opening started after the window is shown
        // would become visible to the checks.
        QTest::qWait(50);
        EXPECT_FALSE(window.model().siteOpening()->info().has_value());
        EXPECT_FALSE(window.model().root().has_value());
    }
    // Without this reset the second window could stay empty because of the flag, and the setting
    // would not be tested at all.
    MainWindow::setDidAutoOpen(false);
    QSettings().setValue(QStringLiteral("lastSite"), blogSite());
    QSettings().setValue(QStringLiteral("openLastSite"), false);
    MainWindow window;
    window.show();
    QTest::qWait(50);
    EXPECT_FALSE(window.model().siteOpening()->info().has_value());
    EXPECT_TRUE(presenter.requests.isEmpty());
}

TEST_F(MainWindowTest, TheAlertHinweisShowsEachMessageAndClearsIt)
{
    RecordingDialogPresenter presenter;
    // One answer for each of the two messages below.
    presenter.answers = {QStringLiteral("OK"), QStringLiteral("OK")};
    MainWindow window;
    window.show();
    window.model().setErrorMessage(QStringLiteral("Website lässt sich nicht öffnen: kaputt"));
    // The message is cleared after the dialog has been answered, so an empty message also means
    // that the request has been recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.model().errorMessage().has_value(); }, 2000));
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests[0].title, QStringLiteral("Hinweis"));
    EXPECT_EQ(presenter.requests[0].message, QStringLiteral("Website lässt sich nicht öffnen: kaputt"));
    ASSERT_EQ(presenter.requests[0].buttons.size(), 1);
    EXPECT_EQ(presenter.requests[0].buttons[0].text, QStringLiteral("OK"));

    // A second message must bring a second dialog, which shows that the first one left the window
    // ready for more.
    window.model().setErrorMessage(QStringLiteral("Noch etwas"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.model().errorMessage().has_value(); }, 2000));
    EXPECT_EQ(presenter.requests.size(), 2);
}

TEST_F(MainWindowTest, AWebsiteCommandIsTakenAndResetSoTheSameCommandWorksTwice)
{
    MainWindow window;
    window.show();
    for (int i = 0; i < 2; ++i) {
        window.model().setRequestedAction(WebsiteAction::of(WebsiteAction::Kind::openFolder));
        // No events are processed in between: the window takes the action and resets it inside the
        // setter. The second round then sets an equal value and must get the same result.
        EXPECT_FALSE(window.model().requestedAction().has_value());
        EXPECT_TRUE(window.content()->showImporter());
        window.content()->folderChooser()->reject();
        EXPECT_FALSE(window.content()->showImporter());
    }
}

// Fills a menu of its own rather than the one in the menu bar, so the chosen actions can be
// collected by the callback.
TEST_F(MainWindowTest, RecentSitesListExistingFoldersAndDisableTheOpenOne)
{
    QTemporaryDir root;
    // Both folders are called "website", so their titles need the parent folder to tell them
    // apart, as in "website – kunde-a". "blog" is unique and stands alone.
    const QString a = root.filePath(QStringLiteral("kunde-a/website"));
    const QString b = root.filePath(QStringLiteral("kunde-b/website"));
    const QString own = blogSite();
    QDir().mkpath(a);
    QDir().mkpath(b);
    QSettings settings;
    // Remembered from oldest to newest and listed the other way round: blog, kunde-a, kunde-b.
    // "weg" is never created and so drops out, and the trailing slash on the open site must not
    // hide that it is the window's root.
    for (const QString &path : {root.filePath(QStringLiteral("weg")), b, a, own + QStringLiteral("/")})
        RecentSites::remember(path, settings);

    MainWindow window;
    window.content()->model().setRoot(own);
    QMenu menu;
    QList<WebsiteAction> chosen;
    RecentSitesMenu::fill(&menu, &window.model(), [&](const WebsiteAction &action) { chosen << action; });
    QStringList titles;
    for (QAction *action : menu.actions())
        titles << action->text();
    // The empty string is the separator before the item that clears the list.
    EXPECT_EQ(titles, QStringList({QStringLiteral("blog"), QStringLiteral("website – kunde-a"),
                                   QStringLiteral("website – kunde-b"), QString(), QStringLiteral("Liste löschen")}));
    EXPECT_FALSE(menu.actions()[0]->isEnabled()) << "the site open in this window";
    EXPECT_TRUE(menu.actions()[1]->isEnabled());
    menu.actions()[1]->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0], WebsiteAction::openRecent(a));

    menu.actions().last()->trigger();
    EXPECT_TRUE(RecentSites::load(QSettings()).isEmpty());
    // Filling the same menu again replaces its five earlier actions. A null model stands for no
    // window, and with no recent sites the single item left is disabled along with the menu.
    RecentSitesMenu::fill(&menu, nullptr, [](const WebsiteAction &) {});
    EXPECT_FALSE(menu.isEnabled());
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions()[0]->isEnabled()) << "an empty list has nothing to clear";
}

// The menu bar is built once: opening sites (root and mode change) renews
// what the menus list, and leaves no menus or connections behind.
TEST_F(MainWindowTest, TheMenusAreBuiltOnceAndFollowTheSite)
{
    const QString own = blogSite();
    QSettings settings;
    RecentSites::remember(own, settings);
    MainWindow window;
    QMenuBar *bar = window.menuBar();
    // The counts taken right after construction are the measure for everything that follows.
    const qsizetype menus = bar->findChildren<QMenu *>().size();
    const qsizetype items = bar->actions().size();
    // Looks the menu up anew on each call, so the test holds no pointer to a menu that might be
    // replaced.
    const auto recent = [&] { return bar->findChild<QMenu *>(QStringLiteral("fileRecentSitesMenu")); };
    ASSERT_NE(recent(), nullptr);
    // value(0) gives null for an empty menu instead of reading past its end. The site is
    // remembered but not open yet, so its item is enabled.
    EXPECT_TRUE(recent()->actions().value(0) && recent()->actions()[0]->isEnabled());
    // Twelve changes in three rounds, so that even one menu or item added per change would show in
    // the counts below.
    for (int round = 0; round < 3; ++round) {
        window.model().setRoot(own);
        window.model().setMode(SiteMode::Git);
        window.model().setMode(SiteMode::Folder);
        window.model().setRoot(std::nullopt);
    }
    window.model().setRoot(own);
    EXPECT_EQ(bar->findChildren<QMenu *>().size(), menus);
    EXPECT_EQ(bar->actions().size(), items);
    EXPECT_FALSE(recent()->actions()[0]->isEnabled()) << "the site now open in this window";
    // One Ctrl+S item, reacting once.
    QList<QAction *> saves = bar->findChildren<QAction *>(QStringLiteral("saveAction"));
    EXPECT_EQ(saves.size(), 1);
}

// The list is shared by the whole process and may hold other models, so the test counts its own
// two and compares their positions instead of expecting an exact list.
TEST_F(MainWindowTest, OpenModelsKeepEachModelOnceInTheOrderOfRegistration)
{
    auto first = SiteModel::create();
    auto second = SiteModel::create();
    OpenModels::add(first.get());
    OpenModels::add(second.get());
    // Adding a model again moves it to the end: first, second becomes second, first, with no
    // duplicate.
    OpenModels::add(first.get());
    std::vector<SiteModel *> all = OpenModels::all();
    auto position = [&](SiteModel *m) { return std::find(all.begin(), all.end(), m) - all.begin(); };
    EXPECT_EQ(std::count(all.begin(), all.end(), first.get()), 1);
    EXPECT_LT(position(second.get()), position(first.get()));
    // Kept as an address to search for; it must not be dereferenced once the model is gone.
    SiteModel *gone = second.get();
    // The model's first read of the stored accounts holds it until it ends.
    Testing::awaitTask(second->git()->gitHubAccountsRead());
    second.reset();
    all = OpenModels::all();
    // Nothing here removes the model from the list by hand: its destruction must do so, or all()
    // would return a dangling pointer.
    EXPECT_EQ(std::count(all.begin(), all.end(), gone), 0);
}

// Follows the overlay through its three states: hidden, shown without its card, and shown with it.
// Clicks are blocked in both shown states, but Escape cancels in the last one alone.
TEST(OpeningOverlay, TakesClicksAtOnceShowsTheCardAfterTheDelayAndCancelsWithEscape)
{
    QWidget window;
    window.resize(800, 600);
    auto *button = new QPushButton(QStringLiteral("darunter"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int cancels = 0;
    // Created after the button and so stacked above it.
    auto *overlay = new OpeningOverlay(&window, [&] { ++cancels; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    overlay->setInfo(OpeningInfo{QStringLiteral("blog"), QStringLiteral("Prüfe die Website …")});
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->isCardVisible());
    // childAt() finds the topmost visible widget over the button's centre, and the click goes to
    // that one, as a real click would.
    QTest::mouseClick(window.childAt(button->geometry().center()), Qt::LeftButton);
    EXPECT_EQ(clicks, 0) << "the invisible overlay takes the click";
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_EQ(cancels, 0) << "nothing to cancel before the card shows";

    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isCardVisible(); }, 1000));
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    // A new info while the card is up changes its text in place.
    overlay->setInfo(OpeningInfo{QStringLiteral("blog"), QStringLiteral("Breche ab …")});
    EXPECT_EQ(overlay->stepText(), QStringLiteral("Breche ab …"));

    overlay->setInfo(std::nullopt);
    EXPECT_FALSE(overlay->isVisible());
    button->click();
    EXPECT_EQ(clicks, 1);
}

// The ampersand marks D as the menu's keyboard mnemonic and belongs to the text.
TEST_F(MainWindowTest, TheFileMenuIsCalledDatei)
{
    MainWindow window;
    const QList<QAction *> menus = window.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first()->text(), QStringLiteral("&Datei"));
}

// Runs twice in one window, because the second round shows that the path typed in the first does
// not come back.
TEST_F(MainWindowTest, TheFolderChooserStartsEmptyAndTakesItsCompletionListAlong)
{
    const QString site = blogSite();
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int round = 0; round < 2; ++round) {
        window.content()->setShowImporter(true);
        QFileDialog *chooser = window.content()->folderChooser();
        ASSERT_NE(chooser, nullptr);
        // This is the name Qt gives the line edit in its own file dialog, so the chooser must be
        // built from widgets and not be the desktop's native one.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Each chooser starts with an empty name field.
        EXPECT_EQ(name->text(), QString());
        name->setFocus();
        // Leaves off the last two characters, so ".../blog" becomes ".../bl", an unfinished path
        // of the kind a completer is asked about.
        QTest::keyClicks(name, site.left(site.size() - 2));
        QCompleter *completer = name->completer();
        ASSERT_NE(completer, nullptr);
        // (the offscreen platform reads no folders for it: shown directly)
        completer->popup()->show();
        ASSERT_TRUE(completer->popup()->isVisible());
        // The completion list is a window of its own and would stay on screen unless it is closed
        // with the chooser. The completer is read after this call, so the chooser must not be
        // deleted within reject().
        chooser->reject();
        EXPECT_FALSE(completer->popup()->isVisible());
        EXPECT_FALSE(window.content()->showImporter());
    }
}

// Checks how the splitter shares out the least possible width, first with the inspector and then
// without it.
TEST_F(MainWindowTest, AtItsMinimumSizeTheWindowKeepsTheEditorColumnUsable)
{
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(showAndOpenBlog(window));
    selectEntryWithInspector(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.content()->inspectorColumn()->isVisible(); }, 10000));

    for (const bool inspector : {true, false}) {
        // Adds the inspector's state to the message of a failed check, since both rounds run the
        // same lines.
        SCOPED_TRACE(inspector);
        window.content()->setShowInspector(inspector);
        window.resize(window.minimumSize());
        // The new sizes are applied through events, so the widths are read after a short wait.
        QTest::qWait(20);
        ContentView *content = window.content();
        // The side columns gave way first, down to their own minimums.
        EXPECT_GE(content->detailColumn()->width(), ContentView::editorMinimumWidth);
        EXPECT_EQ(content->sidebarColumn()->width(), content->sidebarColumn()->minimumWidth());
        EXPECT_EQ(content->contentColumn()->width(), content->contentColumn()->minimumWidth());
        if (inspector)
            EXPECT_EQ(content->inspectorColumn()->width(), content->inspectorColumn()->minimumWidth());
        // The window's minimum may grow to fit the columns, but must not fall below 900.
        EXPECT_GE(window.minimumWidth(), 900);
        // Back to the larger size, so the next round has to shrink the columns again.
        window.resize(MainWindow::defaultSize);
        QTest::qWait(20);
    }
}

// Of the 1280 pixels, 220 and 280 go to the sidebar and the list. That leaves 780, less the
// splitter handles, for the editor and, once it appears, the inspector.
TEST_F(MainWindowTest, AtTheDefaultSizeTheSideColumnsOpenAtTheirIdealWidths)
{
    // The split view is laid out first while the empty state is shown.
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(showAndOpenBlog(window));
    ContentView *content = window.content();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->splitView()->isVisible(); }, 5000));
    EXPECT_EQ(content->sidebarColumn()->width(), 220);
    EXPECT_EQ(content->contentColumn()->width(), 280);

    // The inspector that appears takes its room from its own ideal width
    // first, so the editor stays comfortable.
    selectEntryWithInspector(window);
    QSplitter *split = content->splitView();
    // A splitter reports 0 for a hidden column, so a width above 0 means the inspector has been
    // given its room.
    ASSERT_TRUE(QTest::qWaitFor([&] { return split->sizes().value(split->indexOf(content->inspectorColumn())) > 0; }, 10000));
    QTest::qWait(20);
    EXPECT_GE(content->detailColumn()->width(), ContentView::editorComfortableWidth);
    // The inspector shrinks as far as the editor needs, but not down to its minimum as it does in
    // the smallest window.
    EXPECT_GT(content->inspectorColumn()->width(), content->inspectorColumn()->minimumWidth());
    EXPECT_EQ(content->sidebarColumn()->width(), 220);
    EXPECT_EQ(content->contentColumn()->width(), 280);
}

TEST_F(MainWindowTest, AFolderFromTheCommandLineOpensInsteadOfTheLastSite)
{
    const QString site = blogSite();
    // The other folder is created as well, so the last site could not be passed over merely for
    // being missing.
    QSettings().setValue(QStringLiteral("lastSite"), m_folder.filePath(QStringLiteral("anderswo")));
    QDir().mkpath(m_folder.filePath(QStringLiteral("anderswo")));
    RavelsundDuvadidApp app;
    MainWindow *window = app.newMainWindow(site);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().root().has_value() && !window->model().siteOpening()->info(); }, 20000));
    EXPECT_EQ(QDir(*window->model().root()).canonicalPath(), QDir(site).canonicalPath());
}

// The second argument of parse() is the folder that relative paths start from, which lets the test
// do without changing the process's own working folder.
TEST(CommandLine, OpensAFolderOrAnswersHelpAndVersionWithoutAWindow)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("seite"));
    const CommandLine none = CommandLine::parse({"ravelsund"}, folder.path());
    EXPECT_FALSE(none.exits);
    EXPECT_FALSE(none.folder);

    const CommandLine relative = CommandLine::parse({"ravelsund", "seite"}, folder.path());
    EXPECT_FALSE(relative.exits);
    EXPECT_EQ(relative.folder, QDir(folder.path()).filePath(QStringLiteral("seite")));
    // An absolute path ignores the base "/", and the trailing slash is dropped, so both spellings
    // give the same folder.
    EXPECT_EQ(CommandLine::parse({"ravelsund", folder.path() + "/seite/"}, "/").folder, relative.folder);

    // Help that was asked for is a success: exit code 0 and normal output, unlike the failures
    // below.
    const CommandLine help = CommandLine::parse({"ravelsund", "--help"}, folder.path());
    EXPECT_TRUE(help.exits);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_FALSE(help.outputIsError);
    EXPECT_TRUE(help.output.startsWith("Aufruf: ravelsund [Optionen] [Ordner]\n")) << help.output.toStdString();
    EXPECT_TRUE(help.output.contains("--version"));

    const CommandLine version = CommandLine::parse({"ravelsund", "--version"}, folder.path());
    EXPECT_TRUE(version.exits);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.output.startsWith("Ravelsund ")) << version.output.toStdString();

    // A folder that doesn't exist, an unknown option and two folders at once. "seite" does exist,
    // so the last case fails for the number of folders alone.
    for (const QStringList &wrong : {QStringList{"ravelsund", "fehlt"}, QStringList{"ravelsund", "--gibtsnicht"},
                                     QStringList{"ravelsund", "seite", "seite"}}) {
        const CommandLine failed = CommandLine::parse(wrong, folder.path());
        EXPECT_TRUE(failed.exits) << wrong.join(' ').toStdString();
        EXPECT_EQ(failed.exitCode, 2);
        EXPECT_TRUE(failed.outputIsError);
        EXPECT_TRUE(failed.output.startsWith("ravelsund: ")) << failed.output.toStdString();
        EXPECT_FALSE(failed.folder);
    }
}

// While the preview fills the window no fields show: "Felder" is not
// checked, and pressing it brings the work view back with the fields.
TEST_F(MainWindowTest, FieldsOverThePreviewBringTheWorkViewBackWithTheFields)
{
    MainWindow window;
    showAndOpenBlog(window);
    selectEntryWithInspector(window);
    auto *fields = window.findChild<QAction *>(QStringLiteral("inspectorToggle"));
    ASSERT_TRUE(fields);
    ASSERT_TRUE(fields->isChecked());
    // The preview takes the split view's place in the stack, and the inspector disappears with it.
    window.content()->setShowSiteDuvadid(true);
    EXPECT_FALSE(showsSite(window));
    EXPECT_TRUE(fields->isEnabled());
    EXPECT_FALSE(fields->isChecked()) << "no fields are shown over the preview";

    // The action is unchecked at this point, so triggering it switches the fields on; leaving the
    // preview is what makes them visible.
    fields->trigger();
    EXPECT_FALSE(window.content()->showSiteDuvadid());
    EXPECT_TRUE(showsSite(window));
    EXPECT_TRUE(window.content()->inspectorColumn()->isVisible());
    EXPECT_TRUE(fields->isChecked());
    // And off again as usual.
    fields->trigger();
    EXPECT_FALSE(window.content()->inspectorColumn()->isVisible());
    EXPECT_FALSE(fields->isChecked());
}

/*
 * Fills the website menu for different models and compares its items, their enabling and the
 * commands they hand out with expected lists. The fixture refills one menu for a given model and
 * turns it into a list of strings, so that a whole menu is compared at once; single items are
 * looked up by title and triggered, and their commands collect in a list. The last test goes
 * through the menu bar of a real main window instead, down to the account sheet. Settings and
 * declared single windows outlive a test, so the fixture clears them.
 */
#include "Model/SiteModel.h"
#include "Platform/SingleWindows.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Window/SiteAccountSheet.h"
#include "Window/WebsiteMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

using Kind = WebsiteAction::Kind;

// What a menu shows: each item as "title" (enabled), "(title)" (disabled),
// separators as "-".
QStringList shown(const QMenu &menu)
{
    QStringList items;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            items << QStringLiteral("-");
        else
            items << (action->isEnabled() ? action->text() : u'(' + action->text() + u')');
    }
    return items;
}

// Matches the complete text, ellipsis included, and gives the first hit. Null means that no item
// carries the title.
QAction *item(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class WebsiteMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        // A test's window factory may capture its local variables by reference, as the library
        // counter below does, so no declaration may outlive the test.
        SingleWindows::reset();
        QSettings().clear();
    }

    // The states of the table: no window, a window without a site, a site
    // as a plain folder, a Git working copy.
    std::shared_ptr<SiteModel> model(std::optional<SiteMode> mode)
    {
        auto made = SiteModel::create();
        // Without a mode the model stays as created and stands for a window without a site.
        // Otherwise the root is the fixture's empty temporary folder, whichever mode is asked for.
        if (mode) {
            made->setRoot(m_site.path());
            made->setMode(*mode);
        }
        return made;
    }

    // Fills the same menu on each call. Tests fill it several times and expect exact lists, so a
    // new filling has to replace the old items, not append to them. Commands add up in m_chosen
    // until a test clears it.
    QStringList fill(const SiteModel *forModel, const WebsiteMenu::CanPerform &can = {})
    {
        WebsiteMenu::fill(&m_menu, forModel, true, [this](const WebsiteAction &action) { m_chosen << action; }, can);
        return shown(m_menu);
    }

    QTemporaryDir m_site;
    QMenu m_menu;
    QList<WebsiteAction> m_chosen;
};

// Accepts each kind, so the expected lists depend on the model alone and not on what this build
// can carry out.
const WebsiteMenu::CanPerform everything = [](Kind) { return true; };

} // namespace

TEST_F(WebsiteMenuTest, EnablingAndPresenceFollowTheWindowAndItsSite)
{
    // The library item needs no open site or window: it is missing from both lists of disabled
    // titles below.
    SingleWindows::declare(SingleWindows::components, [] { return new QWidget; });
    const QStringList start = {"Website einrichten …", "Neue Website …", "-", "Komponenten hinzufügen …",
                               "Integration hinzufügen …", "Website bauen …", "Komponenten-Bibliothek",
                               "Umgebung prüfen …", "-", "Aus Git holen …", "Ordner öffnen …", "Zuletzt geöffnet"};
    // Takes the list by value, so start stays as it is for the next comparison. With "Neue Website
    // …" among the titles, that entry becomes "(Neue Website …)"; the others pass unchanged.
    auto disabled = [](QStringList items, const QStringList &titles) {
        for (QString &entry : items)
            if (titles.contains(entry))
                entry = u'(' + entry + u')';
        return items;
    };
    const QStringList siteItems = {"Komponenten hinzufügen …", "Integration hinzufügen …", "Website bauen …",
                                   "Umgebung prüfen …"};

    // Of the ten items besides the two separators, nine are disabled without a window: five by
    // name here and the four of siteItems. Only the library is left.
    EXPECT_EQ(fill(nullptr, everything),
              disabled(start, QStringList{"Website einrichten …", "Neue Website …", "Aus Git holen …",
                                          "Ordner öffnen …", "Zuletzt geöffnet"}
                                  + siteItems));
    const auto empty = model(std::nullopt);
    EXPECT_EQ(fill(empty.get(), everything), disabled(start, siteItems));
    const auto folder = model(SiteMode::Folder);
    EXPECT_EQ(fill(folder.get(), everything), start + QStringList({"-", "Sicherungen im Dateimanager zeigen"}));
    // The mode decides the group at the end: a folder offers its backups, a Git copy its account,
    // and neither shows the other's item.
    const auto git = model(SiteMode::Git);
    EXPECT_EQ(fill(git.get(), everything), start + QStringList({"-", "Konto für diese Website …"}));

    // The command-key shortcut only where asked for.
    EXPECT_EQ(item(m_menu, "Ordner öffnen …")->shortcut(), QKeySequence(QKeySequence::Open));
    WebsiteMenu::fill(&m_menu, git.get(), false, [](const WebsiteAction &) {}, everything);
    EXPECT_TRUE(item(m_menu, "Ordner öffnen …")->shortcut().isEmpty());
}

TEST_F(WebsiteMenuTest, ThisBuildOffersOnlyWhatTheWindowCarriesOut)
{
    // No library window is declared here and no CanPerform is passed, and the expected lists have
    // no "Komponenten-Bibliothek".
    const auto folder = model(SiteMode::Folder);
    // Every command of the menu is carried out by this build now.
    EXPECT_EQ(fill(folder.get()), (QStringList{"Website einrichten …", "Neue Website …", "-", "Komponenten hinzufügen …",
                                               "Integration hinzufügen …", "Website bauen …", "Umgebung prüfen …", "-",
                                               "Aus Git holen …", "Ordner öffnen …", "Zuletzt geöffnet", "-",
                                               "Sicherungen im Dateimanager zeigen"}));
    const auto git = model(SiteMode::Git);
    EXPECT_EQ(fill(git.get()), (QStringList{"Website einrichten …", "Neue Website …", "-", "Komponenten hinzufügen …",
                                            "Integration hinzufügen …", "Website bauen …", "Umgebung prüfen …", "-",
                                            "Aus Git holen …", "Ordner öffnen …", "Zuletzt geöffnet", "-",
                                            "Konto für diese Website …"}));
    EXPECT_EQ(fill(nullptr), (QStringList{"(Website einrichten …)", "(Neue Website …)", "-", "(Komponenten hinzufügen …)",
                                          "(Integration hinzufügen …)", "(Website bauen …)", "(Umgebung prüfen …)", "-",
                                          "(Aus Git holen …)", "(Ordner öffnen …)", "(Zuletzt geöffnet)"}));
    // Asks the window content directly, which also covers openRecent, a kind that the table of
    // titles in the next test leaves out.
    for (Kind kind : {Kind::openRecent, Kind::openFolder, Kind::showBackups, Kind::siteAccount, Kind::checkEnvironment,
                      Kind::newSite, Kind::addComponents, Kind::clone, Kind::setup, Kind::build, Kind::addIntegration})
        EXPECT_TRUE(ContentView::canPerform(kind));
}

TEST_F(WebsiteMenuTest, ItemsHandTheirCommandAndTheLibraryOpensItsWindow)
{
    int libraries = 0;
    SingleWindows::declare(SingleWindows::components, [&] {
        ++libraries;
        return new QWidget;
    });
    // Filled without a model on purpose: the library must open even then. It goes through its
    // declared window, so the counter rises while the command list stays empty.
    fill(nullptr, everything);
    item(m_menu, "Komponenten-Bibliothek")->trigger();
    EXPECT_EQ(libraries, 1);
    EXPECT_TRUE(m_chosen.isEmpty());

    const auto folder = model(SiteMode::Folder);
    fill(folder.get(), everything);
    // The account item is not in this table because a folder site does not show it; the menu bar
    // test below triggers it on a Git site.
    const std::pair<const char *, Kind> commands[] = {
        {"Website einrichten …", Kind::setup},          {"Neue Website …", Kind::newSite},
        {"Komponenten hinzufügen …", Kind::addComponents}, {"Integration hinzufügen …", Kind::addIntegration},
        {"Website bauen …", Kind::build},               {"Umgebung prüfen …", Kind::checkEnvironment},
        {"Aus Git holen …", Kind::clone},               {"Ordner öffnen …", Kind::openFolder},
        {"Sicherungen im Dateimanager zeigen", Kind::showBackups},
    };
    for (const auto &[title, kind] : commands) {
        // Emptied before each trigger, so that the comparison proves exactly one command per
        // click.
        m_chosen.clear();
        item(m_menu, QString::fromUtf8(title))->trigger();
        EXPECT_EQ(m_chosen, QList<WebsiteAction>{WebsiteAction::of(kind)}) << title;
    }
}

TEST_F(WebsiteMenuTest, TheMenuBarHandsTheChoiceToItsWindowAndTheSameChoiceTwiceActsTwice)
{
    MainWindow window;
    window.model().setRoot(m_site.path());
    window.model().setMode(SiteMode::Git);
    // The menu bar's own "Website" menu (the bar is rebuilt when the mode
    // changes).
    QMenu *menu = nullptr;
    for (QAction *entry : window.menuBar()->actions())
        if (entry->menu() && entry->menu()->objectName() == QStringLiteral("websiteMenu"))
            menu = entry->menu();
    ASSERT_NE(menu, nullptr);
    auto *content = window.findChild<ContentView *>();
    ASSERT_NE(content, nullptr);
    // The second round makes the same choice again and would reveal a request or a sheet left over
    // from the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The menu never pops up in this test, so its signal is sent by hand. The item is looked
        // up only afterwards, in each round anew, because a refill may replace the actions.
        emit menu->aboutToShow();
        QAction *account = item(*menu, QStringLiteral("Konto für diese Website …"));
        ASSERT_NE(account, nullptr);
        account->trigger();
        // Checked without running the event loop: the request has to be taken up and cleared
        // within trigger().
        EXPECT_FALSE(window.model().requestedAction());
        ASSERT_NE(content->siteAccountSheet(), nullptr);
        EXPECT_TRUE(content->showSiteAccount());
        content->siteAccountSheet()->done(QDialog::Accepted);
        EXPECT_FALSE(content->showSiteAccount());
        // The sheet goes by deferred deletion, which a test without a running event loop has to
        // deliver itself. Before that the sheet is closed but may still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(content->siteAccountSheet(), nullptr);
    }
}

/*
 * Runs the help window with the real web engine and checks its loads, history, title and handling
 * of links. HelpCenter::ask() opens the window declared with SingleWindows or reuses it, and the
 * window then loads the page asked for. HelpPage::decide() says whether an address may load there,
 * handing web and mail links to the desktop, which a RecordingWorkspace stands in for. Loading is
 * asynchronous, so the tests go through waitForPage() before they look at a page. The declared
 * windows are shared between tests and have to be reset after each one.
 */
#include "Help/HelpPage.h"
#include "Help/HelpWindow.h"
#include "Platform/HelpCenter.h"
#include "Platform/SingleWindows.h"
#include "Support/RecordingWorkspace.h"
#include "Platform/ContentUnavailableView.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QWebEngineHistory>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// The help window as the application declares it, over the help of this
// build, with the real web engine.
class HelpWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This hands over a factory. The tests then expect the window itself after a call to
        // HelpCenter::ask().
        SingleWindows::declare(SingleWindows::help, [] { return new HelpWindow; });
    }
    void TearDown() override { SingleWindows::reset(); }

    // Looks the window up afresh each time and gives null if there is none or if it is of another
    // type.
    HelpWindow *window() const { return qobject_cast<HelpWindow *>(SingleWindows::window(SingleWindows::help)); }

    // Waits until the page shows this address and has loaded it (more loads
    // finished than were before).
    bool waitForPage(const QString &address)
    {
        // The address alone is not enough: a reload leaves it unchanged, and only the higher count
        // shows that the page has loaded again. After a first load m_finished is 1, so the next
        // wait needs a count of 2.
        const bool reached = QTest::qWaitFor(
            [&] {
                HelpWindow *help = window();
                return help && help->page() && help->page()->url() == QUrl(address)
                       && help->loadsFinished() > m_finished;
            },
            30000);
        if (window())
            m_finished = window()->loadsFinished();
        return reached;
    }

    // The count of finished loads at the end of the last wait. It starts at 0 in each test,
    // because GoogleTest builds a new fixture every time.
    int m_finished = 0;
};

// runJavaScript returns at once and delivers its value through the event loop, which qWaitFor
// keeps running. Scripts that only act end in an empty string, as their result is not used.
QString textOf(QWebEnginePage *page, const QString &script)
{
    QString result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value.toString();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return result;
}

} // namespace

TEST_F(HelpWindowTest, ARequestWhileClosedOpensTheWindowAtThatPageWithOneLoadAndTheSamePathReloads)
{
    HelpCenter::ask(QStringLiteral("pflege/zugang/"));
    HelpWindow *help = window();
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->page(), nullptr);
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/pflege/zugang/")));
    // A count of 1 means that the window went straight to the requested page without loading the
    // start page first.
    EXPECT_EQ(help->loadsStarted(), 1);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zugang zum Server – Ravelsund-Hilfe"));
    EXPECT_EQ(help->size(), QSize(980, 720));
    EXPECT_EQ(help->minimumSize(), QSize(720, 520));
    EXPECT_FALSE(help->backAction()->isEnabled());
    EXPECT_FALSE(help->forwardAction()->isEnabled());

    // The same page asked for again loads again, in the same window.
    HelpCenter::ask(QStringLiteral("pflege/zugang/"));
    EXPECT_EQ(window(), help);
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/pflege/zugang/")));
    EXPECT_EQ(help->loadsStarted(), 2);
}

TEST_F(HelpWindowTest, BackAndForwardFollowTheHistoryAndTheStartButtonLoadsTheStartPage)
{
    HelpCenter::ask(QStringLiteral("pflege/"));
    HelpWindow *help = window();
    ASSERT_TRUE(help && help->page());
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/pflege/")));

    // A relative link of the page.
    textOf(help->page(), QStringLiteral("document.querySelector('a[href=\"github/\"]').click(); ''"));
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/pflege/github/")));
    EXPECT_TRUE(help->backAction()->isEnabled());
    EXPECT_FALSE(help->forwardAction()->isEnabled());

    help->backAction()->trigger();
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/pflege/")));
    // Waits for the action, as it need not be enabled at the very moment the load is counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->forwardAction()->isEnabled(); }, 10000));

    help->startAction()->trigger();
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/")));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Ravelsund-Hilfe"));
    EXPECT_EQ(textOf(help->page(), QStringLiteral("document.querySelector('h1').textContent")),
              QStringLiteral("Ravelsund-Hilfe"));
}

TEST_F(HelpWindowTest, AMissingPageShowsThe404PageAndWebLinksGoToTheDesktopWhileThePageStays)
{
    // Created before the clicks, so that the address meant for the desktop is recorded.
    RecordingWorkspace workspace;
    HelpCenter::ask(QStringLiteral("gibt-es-nicht/"));
    HelpWindow *help = window();
    ASSERT_TRUE(help && help->page());
    // The address stays the one asked for, although the content comes from the 404 page.
    ASSERT_TRUE(waitForPage(QStringLiteral("ravelsund-help://hilfe/gibt-es-nicht/")));
    EXPECT_EQ(textOf(help->page(), QStringLiteral("document.querySelector('h1').textContent")),
              QStringLiteral("Diese Hilfeseite gibt es nicht"));

    // Links the page holds: web and mail go to the desktop, file: nowhere.
    const QString here = help->page()->url().toString();
    // Adds a link to the page and clicks it, so the address takes the same way as a link in a help
    // text.
    const auto click = [&](const char *address) {
        textOf(help->page(), QStringLiteral("(function(){var a=document.createElement('a');a.href='%1';"
                                            "document.body.appendChild(a);a.click();return '';})()")
                                 .arg(QString::fromLatin1(address)));
    };
    click("https://example.org/seite");
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.openedURLs.size() == 1; }, 10000));
    click("file:///etc/passwd");
    click("ftp://example.org/x");
    // That nothing happens cannot be waited for, so the refused links get a fixed time in which
    // they could still show up. After it the list must hold just the one web address.
    QTest::qWait(500);
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>{QUrl(QStringLiteral("https://example.org/seite"))});
    EXPECT_EQ(help->page()->url().toString(), here);
    EXPECT_TRUE(workspace.openedFiles.isEmpty());
}

TEST(HelpPage, DecidesWhichAddressesLoadInTheWindow)
{
    RecordingWorkspace workspace;
    EXPECT_TRUE(HelpPage::decide(QUrl(QStringLiteral("ravelsund-help://hilfe/pflege/"))));
    EXPECT_TRUE(HelpPage::decide(QUrl(QStringLiteral("about:blank"))));
    // These are refused without reaching the desktop, which is checked before the web and mail
    // links below add their entries. An empty address is refused as well.
    for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ssh://host/x", ""})
        EXPECT_FALSE(HelpPage::decide(QUrl(QString::fromLatin1(refused)))) << refused;
    EXPECT_TRUE(workspace.openedURLs.isEmpty());
    // False has a second meaning here: the window does not load the address, but the desktop has
    // been asked to open it.
    EXPECT_FALSE(HelpPage::decide(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_FALSE(HelpPage::decide(QUrl(QStringLiteral("mailto:hilfe@example.org"))));
    EXPECT_EQ(workspace.openedURLs, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/")),
                                                 QUrl(QStringLiteral("mailto:hilfe@example.org"))}));
}

TEST(HelpWindowNotice, WithoutHelpFolderTheNoticeShowsWithoutToolbarAndRequestsOnlyRaiseTheWindow)
{
    // The function passed in looks for the help folder and finds none, so the window is built
    // without a page, and page() stays null even after further requests.
    SingleWindows::declare(SingleWindows::help, [] { return new HelpWindow([] { return std::nullopt; }); });
    HelpCenter::ask(QStringLiteral("installation/"));
    auto *help = qobject_cast<HelpWindow *>(SingleWindows::window(SingleWindows::help));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->page(), nullptr);
    // isVisible() is true only if the window around the notice is shown too, so this also proves
    // that the request opened it.
    EXPECT_TRUE(help->notice()->isVisible());
    EXPECT_FALSE(help->toolbar()->isVisible());
    EXPECT_EQ(help->notice()->title(), QStringLiteral("Hilfe nicht gefunden"));
    EXPECT_EQ(help->notice()->description(),
              QStringLiteral("Die Hilfe fehlt im Programmordner (Ordner Help/ im Bundle); „make“ legt sie dorthin."));
    EXPECT_EQ(help->notice()->symbol(), QStringLiteral("questionmark.circle"));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Ravelsund-Hilfe"));
    HelpCenter::ask(QString());
    EXPECT_EQ(SingleWindows::window(SingleWindows::help), help);
    EXPECT_EQ(help->page(), nullptr);
    // A plain TEST has no TearDown, so the shared windows are reset here.
    SingleWindows::reset();
}

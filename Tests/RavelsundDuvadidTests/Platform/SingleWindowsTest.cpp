/*
 * Tests the registry that keeps at most one window per name, the help centre that holds the latest
 * request, and the button that joins the two. A window is declared with a factory, which open()
 * calls only when no such window exists. A click records the help request before it opens the
 * window, so a window made by that click finds its page. The registry is shared by the whole
 * process, so the fixture resets it after each test.
 */
#include "App/SymbolIcon.h"
#include "Platform/HelpButton.h"
#include "Platform/HelpCenter.h"
#include "Platform/SingleWindows.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

class SingleWindowsTest : public ::testing::Test
{
protected:
    // The declared factory captures this fixture, so the declaration must go before the fixture
    // does, or a later open() would call into a destroyed object.
    void TearDown() override { SingleWindows::reset(); }

    // Declares "help" with a factory that counts the windows it made and
    // what the help centre asked for when each was made.
    void declareHelp()
    {
        SingleWindows::declare(SingleWindows::help, [this] {
            ++made;
            // Read inside the factory, this shows whether the request was already recorded when
            // the window was made.
            pathsAtMaking << HelpCenter::shared().requested().path;
            return new QWidget;
        });
    }

    int made = 0;
    QStringList pathsAtMaking;
};

} // namespace

TEST_F(SingleWindowsTest, WindowIsMadeOnceRaisedWhenAskedAgainAndMadeAnewAfterClosing)
{
    declareHelp();
    QWidget *first = SingleWindows::open(SingleWindows::help);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(SingleWindows::window(SingleWindows::help), first);

    // Minimised first, so that the second open() has something to restore besides returning the
    // same pointer.
    first->showMinimized();
    EXPECT_EQ(SingleWindows::open(SingleWindows::help), first);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(first->isMinimized());

    QPointer<QWidget> closed = first;
    first->close();
    // close() leaves the deletion to a deferred event. No event loop runs here, so the test
    // delivers that event itself, and the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(SingleWindows::window(SingleWindows::help), nullptr);

    QWidget *second = SingleWindows::open(SingleWindows::help);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made, 2);
}

TEST_F(SingleWindowsTest, UndeclaredWindowOpensNothingAndUndeclaringClosesTheOpenOne)
{
    EXPECT_FALSE(SingleWindows::isDeclared(SingleWindows::components));
    EXPECT_EQ(SingleWindows::open(SingleWindows::components), nullptr);

    declareHelp();
    QPointer<QWidget> window = SingleWindows::open(SingleWindows::help);
    ASSERT_FALSE(window.isNull());
    // Unlike close(), undeclaring destroys the window at once: the pointer is null without any
    // deferred deletion being delivered.
    SingleWindows::undeclare(SingleWindows::help);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(SingleWindows::isDeclared(SingleWindows::help));
    EXPECT_EQ(SingleWindows::open(SingleWindows::help), nullptr);
}

TEST_F(SingleWindowsTest, EachHelpRequestHasItsOwnIdentifierAndIsAnnounced)
{
    QSignalSpy changes(&HelpCenter::shared(), &HelpCenter::requestedChanged);
    HelpCenter::ask(QStringLiteral("pflege/zugang/"));
    const HelpRequest first = HelpCenter::shared().requested();
    // The same path again still signals and gets a new id. Comparing paths alone would miss the
    // second request.
    HelpCenter::ask(QStringLiteral("pflege/zugang/"));
    const HelpRequest second = HelpCenter::shared().requested();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(first.path, QStringLiteral("pflege/zugang/"));
    EXPECT_EQ(second.path, first.path);
    EXPECT_NE(second.id, first.id);
    EXPECT_FALSE(second.id.isNull());
}

TEST_F(SingleWindowsTest, HelpButtonWithoutHelpWindowRecordsTheRequestWhichTheWindowMadeLaterFinds)
{
    HelpButton button(QStringLiteral("installation/astro/"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Hilfe"));
    EXPECT_EQ(button.property(SymbolIcon::symbolProperty).toString(), QStringLiteral("questionmark.circle"));
    EXPECT_TRUE(button.text().isEmpty());

    // Help is not declared yet, so the click leaves only the recorded request and no window.
    button.click();
    EXPECT_EQ(HelpCenter::shared().requested().path, QStringLiteral("installation/astro/"));
    EXPECT_EQ(SingleWindows::window(SingleWindows::help), nullptr);

    declareHelp();
    HelpButton other(QStringLiteral("pflege/"));
    // Two clicks call the factory once, and it sees "pflege/" rather than the older
    // "installation/astro/", because the new request is recorded first.
    other.click();
    other.click();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(pathsAtMaking, QStringList{QStringLiteral("pflege/")});
    EXPECT_NE(SingleWindows::window(SingleWindows::help), nullptr);
}

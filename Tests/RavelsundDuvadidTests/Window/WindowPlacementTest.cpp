/*
 * Checks on a laptop's, a desktop's and a netbook's screen that what opens from the main window
 * stays inside that screen's available area. Both tests place the main window at its minimum size
 * near the bottom edge, where a panel or window opened beside it has least room. One test triggers
 * the actions for the two secondary windows; the other opens a site, lets an install fail with a
 * long output and measures the check's panel. Frames are measured only after the window is exposed
 * or pending events have run, because positions may still change until then.
 */
#include "Components/ComponentLibraryWindow.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Platform/SingleWindows.h"
#include "Preview/HealthButton.h"
#include "Preview/SiteCheckPopover.h"
#include "Preview/StandInTools.h"
#include "SettingsWindow/SettingsView.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"
#include "Support/TestScreens.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class WindowPlacementTest : public ::testing::Test
{
protected:
    // Settings are cleared before and after each test, so nothing that a window stored in one
    // reaches the next.
    void SetUp() override
    {
        QSettings().clear();
        MainWindow::setDidAutoOpen(true);
    }
    void TearDown() override
    {
        SingleWindows::reset();
        QSettings().clear();
        MainWindow::setDidAutoOpen(false);
    }

    // The main window at its smallest, low on the screen, as a person may
    // leave it there.
    static void showLow(MainWindow &window, const QScreen *screen)
    {
        const QRect area = screen->availableGeometry();
        window.resize(MainWindow::minimumWindowSize);
        // bottom() is the last row inside the area. With a bottom() of 799 and a minimum height of
        // 500, the window starts at row 239 and ends at 738, which leaves 60 rows for its frame
        // and the gap.
        window.move(area.left() + 60, area.bottom() - MainWindow::minimumWindowSize.height() - 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The main window itself must fit first; otherwise a window placed relative to it would
        // say little.
        ASSERT_TRUE(area.contains(window.frameGeometry()));
    }

    // Gives the position and then the size, as in "60,239 900×500", for failure messages.
    static std::string describe(const QRect &rect)
    {
        return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
    }
};

} // namespace

// "Einstellungen" and "Komponenten-Bibliothek" open on the screen of the
// window they were asked from, wholly inside its available area.
TEST_F(WindowPlacementTest, SecondaryWindowsOpenOnTheMainWindowsScreenWhollyInsideIt)
{
    for (const QSize size : {TestScreens::laptop, TestScreens::desktop, TestScreens::netbook}) {
        SCOPED_TRACE(size.width());
        QScreen *screen = TestScreens::sized(size);
        ASSERT_TRUE(screen) << "the test program's offscreen screens are missing";
        // Declared before the actions are triggered, and again for each screen, because the pass
        // ends with a reset.
        SingleWindows::declare(SingleWindows::settings, [] { return new SettingsView; });
        SingleWindows::declare(SingleWindows::components, [] { return new ComponentLibraryWindow; });
        MainWindow window;
        showLow(window, screen);
        for (const auto &[action, id] : {std::pair{"settingsAction", SingleWindows::settings},
                                         std::pair{"componentLibraryShortcut", SingleWindows::components}}) {
            SCOPED_TRACE(action);
            // The actions are found by object name, so these strings must match the names set in
            // the main window.
            window.findChild<QAction *>(action)->trigger();
            QWidget *opened = SingleWindows::window(id);
            ASSERT_TRUE(opened);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
            // The frame is compared, not the content alone, so a title bar outside the area fails
            // too.
            EXPECT_TRUE(screen->availableGeometry().contains(opened->frameGeometry())) << describe(opened->frameGeometry());
            EXPECT_EQ(QGuiApplication::screenAt(opened->frameGeometry().center()), screen);
        }
        SingleWindows::reset();
    }
}

// After an install that failed with a long output, the check's panel beside
// the sidebar's row stays on the window's screen: no taller than it, moved
// up where it would reach below its edge, its output scrolling inside and
// its buttons in view.
TEST_F(WindowPlacementTest, TheCheckPanelStaysOnTheWindowsScreenWithItsButtonsInView)
{
    NoRegistry registry;
    StandInTools tools;
    // The script answers --version with success; any other call prints 80 numbered lines and two
    // error lines and exits with 1. Those 82 lines are what makes the panel's output too long to
    // show at once.
    QByteArray npm = "#!/bin/bash\n[ \"$1\" = --version ] && { echo 10.9.0; exit 0; }\n";
    npm += "for i in $(seq 1 80); do echo \"npm http fetch GET https://registry.npmjs.org/paket-$i attempt $i\"; done\n";
    npm += "echo 'npm error code ECONNREFUSED'\n";
    npm += "echo 'npm error FetchError: request to https://registry.npmjs.org/astro failed, reason: connect "
           "ECONNREFUSED 127.0.0.1:9'\nexit 1\n";
    writeScript(QDir(qEnvironmentVariable("RAVELSUND_TEST_PATH")).filePath("npm"), npm);
    QTemporaryDir folder;
    const QString site = folder.filePath("blog");
    QDir().mkpath(site + "/.astro/collections");
    ASSERT_TRUE(copyFixtureSite("blog", site, false));
    const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
    // entryList() gives bare file names, so both paths are put together here.
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), site + "/.astro/collections/" + file);

    for (const QSize size : {TestScreens::laptop, TestScreens::desktop, TestScreens::netbook}) {
        SCOPED_TRACE(size.width());
        QScreen *screen = TestScreens::sized(size);
        ASSERT_TRUE(screen) << "the test program's offscreen screens are missing";
        const QRect area = screen->availableGeometry();
        MainWindow window;
        showLow(window, screen);
        SiteModel &model = window.model();
        model.launch(model.siteOpening()->open(site));
        // Opening runs as a task: the site is ready once the model has a root and the opening has
        // no more info to show.
        ASSERT_TRUE(waitUntil([&] { return model.root() && !model.siteOpening()->info(); }));
        EnvironmentCheck *check = model.preview()->environment();
        // A check that is still running has to end before the install starts, so that its result
        // does not mix with the failure wanted here.
        ASSERT_TRUE(waitUntil([&] { return !check->isRunning(); }));
        awaitTask(check->apply(EnvironmentCheck::Fix::npmInstall, site));
        // The install must have failed, or the panel would have no long output to fit in.
        ASSERT_FALSE(check->failureText().isEmpty());

        QTest::mouseClick(window.content()->healthButton(), Qt::LeftButton);
        SiteCheckPopover *panel = window.content()->siteCheckPopover();
        ASSERT_TRUE(panel && panel->isVisible());
        // Waits again after the click, then lets pending layout events run, so the panel is
        // measured at its final size.
        ASSERT_TRUE(waitUntil([&] { return !check->isRunning(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(panel->showsOutput());
        EXPECT_TRUE(area.contains(panel->frameGeometry())) << describe(panel->frameGeometry());
        EXPECT_LE(panel->height(), area.height());
        QPushButton *recheck = panel->recheckButton();
        // The button's own geometry is relative to its parent; mapping its corner (0,0) to global
        // coordinates makes it comparable with the screen and the panel.
        const QRect button(recheck->mapToGlobal(QPoint()), recheck->size());
        EXPECT_TRUE(recheck->isVisible());
        EXPECT_TRUE(area.contains(button)) << describe(button);
        EXPECT_TRUE(panel->geometry().contains(button)) << describe(button);
        // Where the screen is too small for all of it, the rows scroll.
        const QScrollBar *rows = panel->body()->verticalScrollBar();
        // The comparison holds both ways: a panel as high as the area must scroll its rows, and a
        // lower one must show them all. A panel 600 high in an area of 700 thus needs a maximum of
        // 0.
        EXPECT_EQ(rows->maximum() > 0, panel->height() == area.height()) << panel->height();
        // The output's end is in view and its start a scroll away.
        auto *output = panel->findChild<QPlainTextEdit *>();
        ASSERT_TRUE(output);
        EXPECT_GT(output->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(output->verticalScrollBar()->value(), output->verticalScrollBar()->maximum());
        QTest::keyClick(panel, Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible());
    }
}

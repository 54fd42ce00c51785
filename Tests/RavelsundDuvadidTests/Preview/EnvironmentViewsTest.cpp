/*
 * Tests the widgets that show an environment check: the single row, the window's health button,
 * the site popover and the settings list of tools. They read their state from an EnvironmentCheck,
 * in most tests the one that belongs to a SiteModel, so a test sets the model's root, starts a run
 * or a fix, and then reads texts, symbols and buttons. Where a state in between matters, the work
 * is started detached and the test polls for the moment it needs. Some tests need windows that are
 * really shown, since opening, clicking and keys are part of what they check.
 */
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/EnvironmentRow.h"
#include "Preview/HealthButton.h"
#include "Preview/SiteCheckPopover.h"
#include "Preview/StandInTools.h"
#include "Preview/ToolsCheckView.h"
#include "Platform/HelpButton.h"
#include "Platform/HelpCenter.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"

#include "Foundation/DetachedTask.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Status = EnvironmentCheck::Status;
using Fix = EnvironmentCheck::Fix;

namespace {

TEST(EnvironmentRow, SymbolCopyButtonAndFixButtonPerItem)
{
    EnvironmentCheck check;
    struct Case
    {
        EnvironmentCheck::Item item;
        // The site folder given to the row; without one there is no place to run a fix in.
        std::optional<QString> siteRoot;
        QString symbol;
        QString label;
        // Whether each part must exist. The detail label needs a text, the copy button a command,
        // and the fix button both a fix and a site folder. Cases c and d differ only in the
        // folder, and only c gets the button.
        bool detail, copy, fix;
    } cases[] = {
        {{"a", "A", Status::ok, "1.0", {}, {}}, {}, "checkmark.circle.fill", "in Ordnung", true, false, false},
        {{"b", "B", Status::warning, "", "nvm install --lts", {}}, {}, "exclamationmark.triangle.fill", "Warnung", false, true, false},
        {{"c", "C", Status::error, "fehlt", "npm ci", Fix::npmInstall}, QString("/tmp"), "xmark.octagon.fill", "Fehler", true, true, true},
        // In the settings tab (no site folder) no fix button shows.
        {{"d", "D", Status::error, "fehlt", "npm ci", Fix::npmInstall}, {}, "xmark.octagon.fill", "Fehler", true, true, false},
        {{"e", "E", Status::info, "x", {}, {}}, {}, "info.circle", "Hinweis", true, false, false},
        {{"f", "F", Status::running, "", {}, {}}, {}, "", "wird geprüft", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.id.toStdString());
        EnvironmentRow row(c.item, &check, c.siteRoot);
        EXPECT_EQ(row.symbolName(), c.symbol);
        EXPECT_EQ(row.statusLabel(), c.label);
        // A part that is not needed is not created, so its accessor returns null; hence the null
        // checks before the buttons are used below.
        EXPECT_EQ(row.detailLabel() != nullptr, c.detail);
        EXPECT_EQ(row.copyButton() != nullptr, c.copy);
        EXPECT_EQ(row.fixButton() != nullptr, c.fix);
        if (row.fixButton()) {
            EXPECT_EQ(row.fixButton()->text(), "Installieren");
            EXPECT_TRUE(row.fixButton()->toolTip().startsWith("„npm install“ lädt die Pakete der Website"));
        }
        if (row.copyButton()) {
            // Overwrites what the case before copied. Cases c and d both copy "npm ci", so a dead
            // button in d would otherwise go unnoticed.
            QApplication::clipboard()->setText("vorher");
            row.copyButton()->click();
            EXPECT_EQ(QApplication::clipboard()->text(), *c.item.command);
            EXPECT_EQ(row.copyButton()->toolTip(), "Kopieren: " + *c.item.command);
        }
    }
}

TEST(HealthButton, ThreeStatesFollowTheCheck)
{
    NoRegistry registry;
    auto model = SiteModel::create();
    HealthButton button(model);
    // Without a site there is nothing to check, so the button is disabled, though its text is
    // already "Bereit".
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.stateText(), "Bereit");

    QTemporaryDir empty;
    model->setRoot(empty.path());
    // Started without waiting, because the next lines look at the state during the run.
    runDetached(model->preview()->environment()->run(empty.path()), {});
    EXPECT_EQ(button.stateText(), "Prüfe …");
    EXPECT_TRUE(button.isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model->preview()->environment()->isRunning(); }));
    // No package.json: an error row.
    EXPECT_EQ(button.stateText(), "Nicht bereit");
    EXPECT_EQ(button.symbolName(), "exclamationmark.triangle.fill");
    EXPECT_EQ(button.toolTip(), "Die Website ist nicht bereit – klicken zeigt, was fehlt");
    EXPECT_EQ(button.accessibleName(), "Website nicht bereit");

    QTemporaryDir site;
    ASSERT_TRUE(copyFixtureSite("blog", site.path(), true));
    // QFile::copy creates no folders, so the target has to exist first.
    QDir(site.path()).mkpath(".astro/collections");
    // The fixture copy comes without generated schemas, which alone would be an error row. With
    // this file in place the site has no problem left.
    QFile::copy(fixtureSitePath("blog") + "/.astro/collections/blog.schema.json",
                site.path() + "/.astro/collections/blog.schema.json");
    awaitTask(model->preview()->environment()->run(site.path()));
    EXPECT_EQ(button.stateText(), "Bereit");
    EXPECT_EQ(button.toolTip(), "Node, Astro und Schemas der Website prüfen");
}

// Another site that could not be opened in the window is checked in its
// place, but the window's row keeps telling about the window's own site.
TEST(HealthButton, StaysWithTheWindowsOwnSite)
{
    NoRegistry registry;
    auto model = SiteModel::create();
    HealthButton button(model);
    QTemporaryDir site;
    ASSERT_TRUE(copyFixtureSite("blog", site.path(), true));
    QDir(site.path()).mkpath(".astro/collections");
    QFile::copy(fixtureSitePath("blog") + "/.astro/collections/blog.schema.json",
                site.path() + "/.astro/collections/blog.schema.json");
    model->setRoot(site.path());
    awaitTask(model->preview()->environment()->run(site.path()));
    // Asserted, because the rest of the test is about this state staying as it is.
    ASSERT_EQ(button.stateText(), "Bereit");

    QTemporaryDir other; // no package.json: not ready
    // Tells the preview that the next check is for a site other than the window's own, and it has
    // to be set before that run.
    model->preview()->setUnpreparedSite(other.path());
    awaitTask(model->preview()->environment()->run(other.path()));
    // The check really did move to the other folder and found problems there, so the button's
    // "Bereit" below is not just an old check.
    EXPECT_TRUE(model->preview()->environment()->hasSiteProblems());
    EXPECT_EQ(model->preview()->environment()->siteFolder(), other.path());
    EXPECT_EQ(button.stateText(), "Bereit");
    EXPECT_EQ(button.accessibleName(), "Website bereit");

    // Back to its own site, the row follows the check again.
    model->preview()->setUnpreparedSite(std::nullopt);
    // Makes the window's own site fail now. If it were still fine, "Bereit" would look the same
    // whether the button followed the check or not.
    QFile::remove(site.path() + "/package.json");
    awaitTask(model->preview()->environment()->run(site.path()));
    EXPECT_EQ(button.stateText(), "Nicht bereit");
}

TEST(SiteCheckPopover, ShowsTheFixOutputAndStartsNoCheckWhileAFixRuns)
{
    NoRegistry registry;
    StandInTools tools;
    // Prints 80 lines at once and then waits for the file "release", so the fix stands still at a
    // known point while the popover is examined.
    writeScript(QDir(qEnvironmentVariable("RAVELSUND_TEST_PATH")).filePath("npm"),
                "#!/bin/bash\nfor i in $(seq 1 80); do echo \"Zeile $i\"; done\n"
                "while [ ! -e \"$STANDIN_RECORD/release\" ]; do sleep 0.05; done\nexit 1\n");
    writeScript(QDir(qEnvironmentVariable("RAVELSUND_TEST_PATH")).filePath("node"), "#!/bin/sh\necho v20.19.2\n");
    QTemporaryDir site;
    ASSERT_TRUE(copyFixtureSite("blog", site.path(), false));
    auto model = SiteModel::create();
    model->setRoot(site.path());
    SiteCheckPopover popover(model);
    EXPECT_EQ(popover.header(), QFileInfo(site.path()).fileName());
    EXPECT_FALSE(popover.showsOutput());
    EXPECT_EQ(popover.height(), 380);

    runDetached(model->preview()->environment()->apply(Fix::npmInstall, site.path()), {});
    // 81 lines are the command line and the 80 lines of output. Waiting for that number means that
    // the script has reached its waiting loop.
    ASSERT_TRUE(waitUntil([&] { return model->preview()->environment()->log().size() == 81; }));
    popover.show();
    // Showing the popover normally starts a check; during a fix it must not, as both would write
    // to the same rows and log.
    EXPECT_FALSE(model->preview()->environment()->isRunning());
    EXPECT_TRUE(popover.showsOutput());
    EXPECT_EQ(popover.height(), 540);
    EXPECT_FALSE(popover.recheckButton()->isEnabled());
    const QStringList shown = popover.outputText().split('\n');
    ASSERT_EQ(shown.size(), 60);
    EXPECT_EQ(shown.first(), "Zeile 21");
    EXPECT_EQ(shown.last(), "Zeile 80");
    // While the install runs, its name stands on the model as the site's command, and it is
    // cleared again once the fix is over.
    EXPECT_EQ(model->siteCommand(), "Abhängigkeiten installieren");

    tools.release();
    // Both conditions are needed, because a fix is followed by a new check; the button stays
    // disabled until that has ended too.
    ASSERT_TRUE(waitUntil([&] { return !model->preview()->environment()->fixing() && !model->preview()->environment()->isRunning(); }))
        << model->preview()->environment()->fixing().has_value() << model->preview()->environment()->isRunning()
        << model->preview()->environment()->log().mid(75).join("|").toStdString() << [&] {
               // Evaluated for the failure message: it lists each row as id=status number, so a
               // row that hangs can be told from the output.
               std::string running;
               for (const auto *list : {&model->preview()->environment()->global(), &model->preview()->environment()->site()})
                   for (const auto &item : *list)
                       running += item.id.toStdString() + "=" + std::to_string(int(item.status)) + " ";
               return running;
           }();
    EXPECT_EQ(model->preview()->environment()->log().last(), "Fehlgeschlagen (Exit 1)");
    EXPECT_EQ(model->siteCommand(), std::nullopt);
    EXPECT_TRUE(popover.recheckButton()->isEnabled());
    popover.hide();
}

// The "?" opens the help beside the panel: another window coming to the
// front leaves it standing; a click elsewhere in its own window, or Escape,
// closes it.
TEST(SiteCheckPopover, StaysOpenBesideTheHelpAndClosesOnAClickInItsWindow)
{
    NoRegistry registry;
    QTemporaryDir site;
    ASSERT_TRUE(copyFixtureSite("blog", site.path(), false));
    auto model = SiteModel::create();
    model->setRoot(site.path());
    QWidget window;
    window.resize(800, 600);
    // Fills the whole window, so a click on it counts as a click in the popover's own window but
    // outside the popover.
    auto *content = new QWidget(&window);
    content->setGeometry(0, 0, 800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *popover = new SiteCheckPopover(model, content);
    // Counts the signals, so closing twice for one click would fail as much as not closing at all.
    int closed = 0;
    QObject::connect(popover, &SiteCheckPopover::closed, [&] { ++closed; });
    popover->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));

    auto *help = popover->findChild<HelpButton *>();
    ASSERT_TRUE(help);
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(HelpCenter::shared().requested().path, "installation/astro/");
    QWidget helpWindow; // what the help centre brings to the front
    helpWindow.show();
    helpWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&helpWindow));
    // A click in a different window must not close the popover. The events are processed next, so
    // that a close that was merely queued would be seen.
    QTest::mouseClick(&helpWindow, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->isVisible()) << "the panel stays beside the help";
    EXPECT_EQ(closed, 0);

    // The point lies in the coordinates of the 800 by 600 content, near its lower right corner.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(700, 500));
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(closed, 1);

    // The same popover is opened again, so closing only hides it and leaves it usable.
    popover->show();
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(closed, 2);
    // Lets a check begun by showing the popover finish before the model and the temporary site are
    // destroyed.
    waitUntil([&] { return !model->preview()->environment()->isRunning(); });
}

TEST(ToolsCheckView, ListsTheToolsWithoutFixes)
{
    NoRegistry registry;
    ToolsCheckView view;
    // No run is started by hand in this test, so the rows have to come from a check that the view
    // begins itself.
    view.show();
    // Not running alone would also be true before the check has begun, so the wait asks for rows
    // as well.
    ASSERT_TRUE(waitUntil([&] { return !view.check()->isRunning() && !view.check()->global().empty(); }));
    EXPECT_TRUE(view.check()->site().empty());
    const auto rows = view.findChildren<EnvironmentRow *>();
    EXPECT_EQ(rows.size(), 7); // Node, npm, Git, Git identity, registry, Claude Code, sandbox
    // The view has no site folder, so none of its rows may offer a fix.
    for (const EnvironmentRow *row : rows)
        EXPECT_EQ(row->fixButton(), nullptr);
}

} // namespace

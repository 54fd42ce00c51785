/*
 * Drives the transfer sheet as a user would: a sheet is shown, its boxes and buttons are found by
 * object name or "path" property, clicked, and the visible texts are read back. The fixture builds
 * a sheet for one direction and counts the calls of its callback, which tells a completed copy
 * from a mere closing. Both directions are covered, and the last test lets the window open the
 * sheet itself. Most checks compare the German texts word for word, so rewording the sheet means
 * changing the expectations here too.
 */
#include "Components/TransferFixture.h"

#include "Platform/ContentUnavailableView.h"
#include "Tooling/ComponentLibrary.h"
#include "Tooling/IntegrationSheet.h"
#include "Window/ContentView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Direction = ComponentTransferSheet::Direction;

namespace {

// The path is relative and has no src/ in front, as in "components/Card.astro". A path that is not
// listed gives null, and callers click the result unchecked, so it must name a component of the
// fixture.
QCheckBox *componentBox(const QWidget &sheet, const QString &path)
{
    for (QCheckBox *box : sheet.findChildren<QCheckBox *>("component"))
        if (box->property("path").toString() == path)
            return box;
    return nullptr;
}

// isVisibleTo() ignores whether the sheet itself is on screen but skips a row hidden by itself or
// by a parent below the sheet. What comes back may be any widget: callers cast it to QCheckBox to
// learn whether the file can be ticked.
QWidget *planRow(const QWidget &sheet, const QString &path)
{
    for (QWidget *row : sheet.findChildren<QWidget *>("item"))
        if (row->property("path").toString() == path && row->isVisibleTo(&sheet))
            return row;
    return nullptr;
}

// The texts of the visible labels and boxes of the plan, in order.
QStringList planTexts(const QWidget &sheet)
{
    QStringList texts;
    QWidget *plan = nullptr;
    for (QWidget *candidate : sheet.findChildren<QWidget *>("plan"))
        if (candidate->isVisibleTo(&sheet))
            plan = candidate;
    // Without a visible plan the list is empty, so a contains() check fails plainly instead of
    // crashing.
    if (!plan)
        return texts;
    for (QWidget *child : plan->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(&sheet))
            continue;
        // A QCheckBox is a QAbstractButton, so a row that is a box adds its text through the
        // second branch; empty labels add nothing.
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->text().isEmpty())
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            texts << button->text();
    }
    return texts;
}

QPushButton *button(const QWidget &sheet, const char *name)
{
    return sheet.findChild<QPushButton *>(name);
}

class TransferSheetView : public TransferFixture
{
protected:
    // Tests click component boxes as soon as this returns, so the list has to be filled by then.
    // The callback captures the fixture, which outlives the sheet because each test holds the
    // returned pointer locally.
    std::unique_ptr<ComponentTransferSheet> show(Direction direction)
    {
        auto sheet = std::make_unique<ComponentTransferSheet>(std::move(direction), [this] { ++m_done; });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet;
    }

    std::shared_ptr<SiteModel> openBlog()
    {
        auto model = makeModel();
        openSite(*model, copySite("blog"));
        return model;
    }

    // Goes up once per call of the sheet's callback: 1 after a finished copy, and still 1 once the
    // sheet is closed.
    int m_done = 0;
};

TEST_F(TransferSheetView, emptySourcesShowTheirEmptyState)
{
    // Both directions must find nothing: the source loses its components, and the library folder
    // exists without any.
    QDir(m_source + "/src/components").removeRecursively();
    QDir().mkpath(m_library);
    auto model = openBlog();
    struct Case
    {
        Direction direction;
        QString title;
        QString description;
    };
    // The empty text speaks of the side that is read: the site's src/components on the way into
    // the library, the library on the way into a site.
    for (const Case &c : std::vector<Case>{
             {Direction::intoLibrary(m_source), "Keine Komponenten", "Unter src/components gibt es keine .astro-Dateien."},
             {Direction::intoSite(model), "Bibliothek leer",
              "Komponenten nimmst du im Fenster „Komponenten-Bibliothek“ auf."}}) {
        auto sheet = show(c.direction);
        auto *empty = sheet->findChild<ContentUnavailableView *>("empty");
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->title(), c.title);
        EXPECT_EQ(empty->description(), c.description);
        EXPECT_EQ(empty->symbol(), "square.stack.3d.up");
        EXPECT_FALSE(button(*sheet, "copy")->isEnabled());
        EXPECT_TRUE(sheet->findChild<QLabel *>("hint")->isVisible());
    }
}

TEST_F(TransferSheetView, theCopyButtonFollowsTheTicks)
{
    useFixtureLibrary();
    auto sheet = show(Direction::intoLibrary(m_source));
    EXPECT_EQ(sheet->findChild<QLabel *>("title")->text(), "In die Bibliothek aufnehmen");
    EXPECT_EQ(button(*sheet, "copy")->text(), "Aufnehmen");
    EXPECT_EQ(button(*sheet, "close")->text(), "Abbrechen");
    EXPECT_FALSE(button(*sheet, "copy")->isEnabled());
    EXPECT_EQ(sheet->findChild<QLabel *>("hint")->text(), "Komponenten links anhaken.");

    // Card differs from the library's, its helper is the same: nothing to do
    // until the differing file is ticked.
    componentBox(*sheet, "components/Card.astro")->click();
    EXPECT_FALSE(sheet->findChild<QLabel *>("hint")->isVisible());
    // Only the first three texts are compared: the heading, the differing file and the identical
    // helper. Lines that follow them are left open.
    EXPECT_EQ(planTexts(*sheet).mid(0, 3),
              (QStringList{"Dateien", "components/Card.astro – gibt es schon, anders", "lib/format.ts (gleich)"}));
    auto *overwrite = qobject_cast<QCheckBox *>(planRow(*sheet, "components/Card.astro"));
    ASSERT_TRUE(overwrite);
    EXPECT_FALSE(overwrite->isChecked());
    EXPECT_EQ(overwrite->toolTip(), "Angehakt: Fassung in der Bibliothek ersetzen.");
    EXPECT_FALSE(button(*sheet, "copy")->isEnabled());
    overwrite->click();
    EXPECT_TRUE(button(*sheet, "copy")->isEnabled());

    // Any change of the components clears the overwrite ticks.
    componentBox(*sheet, "components/Button.astro")->click();
    EXPECT_TRUE(sheet->overwrite().isEmpty());
    // Looked up again, so the test does not depend on the old row surviving the change of the
    // plan.
    overwrite = qobject_cast<QCheckBox *>(planRow(*sheet, "components/Card.astro"));
    EXPECT_FALSE(overwrite->isChecked());
    EXPECT_TRUE(button(*sheet, "copy")->isEnabled()); // Button is new
    // Back to Card alone: its file differs and is unticked, the helper is identical, so nothing
    // would be written.
    componentBox(*sheet, "components/Button.astro")->click();
    EXPECT_FALSE(button(*sheet, "copy")->isEnabled());

    // A folder in the library where the file would go: the row says so and
    // its box cannot be ticked.
    QFile::remove(m_library + "/lib/format.ts");
    QDir(m_library).mkpath("lib/format.ts");
    // Card is still ticked here. The first click takes it out and the second puts it back, which
    // makes the sheet derive its plan again from the changed folder.
    componentBox(*sheet, "components/Card.astro")->click();
    componentBox(*sheet, "components/Card.astro")->click();
    auto *blocked = qobject_cast<QCheckBox *>(planRow(*sheet, "lib/format.ts"));
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(blocked->isEnabled());
    EXPECT_EQ(blocked->text(), "lib/format.ts – im Ziel liegt dort ein Ordner, bleibt, wie es ist");
}

TEST_F(TransferSheetView, linesForEachDirection)
{
    useFixtureLibrary();
    // With the manifest gone no version is noted in the library, and the npm line must still name
    // both packages.
    QFile::remove(m_library + "/" + ComponentLibrary::manifestName());
    {
        auto sheet = show(Direction::intoLibrary(m_source));
        componentBox(*sheet, "components/Hero.astro")->click();
        componentBox(*sheet, "components/Card.astro")->click();
        const QStringList texts = planTexts(*sheet);
        EXPECT_TRUE(texts.contains("Collections: team"));
        // Towards the library the integration is only a note. The same two components towards a
        // site turn it into a warning with a button.
        EXPECT_TRUE(texts.contains("Braucht in der Website die Integration react"));
        EXPECT_TRUE(texts.contains("npm: clsx, react (Versionen werden in der Bibliothek vermerkt)"));
        EXPECT_FALSE(sheet->findChild<QCheckBox *>("installPackages"));
        EXPECT_FALSE(sheet->findChild<QPushButton *>("addIntegration"));
        EXPECT_EQ(sheet->findChildren<QWidget *>("warning").size(), 0);
    }
    useFixtureLibrary();
    auto model = openBlog();
    auto sheet = show(Direction::intoSite(model));
    EXPECT_EQ(sheet->findChild<QLabel *>("title")->text(), "Komponenten hinzufügen");
    EXPECT_EQ(button(*sheet, "copy")->text(), "Hinzufügen");
    componentBox(*sheet, "components/Hero.astro")->click();
    componentBox(*sheet, "components/Card.astro")->click();
    const QStringList texts = planTexts(*sheet);
    EXPECT_TRUE(texts.contains("Ohne die Astro-Integration react bricht der Build ab („No valid renderer“): Die "
                               "Komponenten nutzen Counter.tsx."));
    EXPECT_TRUE(texts.contains("Setzt Collections voraus, die es hier nicht gibt: team."));
    // Missing packages show as the box, never among the warnings.
    for (const QString &text : texts)
        EXPECT_FALSE(text.startsWith("npm-Pakete fehlen")) << text.toStdString();
    auto *packages = sheet->findChild<QCheckBox *>("installPackages");
    ASSERT_TRUE(packages);
    // Only clsx is left because react comes with the integration Hero needs. Card alone would miss
    // both clsx and react.
    EXPECT_EQ(packages->text(), "Fehlende npm-Pakete installieren: clsx");
    EXPECT_TRUE(packages->isChecked());
    packages->click();
    EXPECT_FALSE(sheet->installPackages());
    EXPECT_FALSE(texts.contains("Braucht in der Website die Integration react"));

    // "Integration hinzufügen …" hands the missing names to the window.
    QStringList asked;
    // The handler must be set before the click. It only records the names, so the test plays the
    // window's part and reports the closing itself; until then integrationSheet() stays set.
    sheet->setOpenIntegrationSheet([&](QStringList names) { asked = names; });
    sheet->findChild<QPushButton *>("addIntegration")->click();
    EXPECT_EQ(asked, QStringList{"react"});
    ASSERT_TRUE(sheet->integrationSheet());
    sheet->integrationSheetClosed();
    EXPECT_FALSE(sheet->integrationSheet());
}

TEST_F(TransferSheetView, escapeIsRefusedWhileCopying)
{
    useFixtureLibrary();
    RecordingNpm npm;
    qputenv("STANDIN_NPM", "wait");
    auto model = openBlog();
    auto sheet = show(Direction::intoSite(model));
    componentBox(*sheet, "components/Card.astro")->click();
    EXPECT_EQ(qobject_cast<QCheckBox *>(planRow(*sheet, "components/Card.astro")), nullptr); // new: no box
    QTest::mouseClick(button(*sheet, "copy"), Qt::LeftButton);
    // Recorded arguments prove that npm has started; checking earlier could catch the sheet before
    // that step.
    ASSERT_TRUE(waitUntil([&] { return !npm.arguments().isEmpty(); }));
    EXPECT_TRUE(sheet->running());
    EXPECT_FALSE(button(*sheet, "close")->isEnabled());
    EXPECT_FALSE(button(*sheet, "copy")->isEnabled());
    EXPECT_FALSE(componentBox(*sheet, "components/Card.astro")->isEnabled());
    EXPECT_TRUE(sheet->findChild<QWidget *>("busy")->isVisible());
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    // Gives the event loop time to carry out a close that the key might have set off.
    QTest::qWait(50);
    EXPECT_TRUE(sheet->isVisible());

    npm.release();
    ASSERT_TRUE(waitUntil([&] { return sheet->finished() && !sheet->running(); }));
    EXPECT_EQ(m_done, 1);
    EXPECT_EQ(button(*sheet, "close")->text(), "Fertig");
    EXPECT_TRUE(button(*sheet, "close")->isEnabled());
    EXPECT_FALSE(button(*sheet, "copy")->isVisible());
    // Finishing brings back only the close button. The choice stays locked, so a finished sheet is
    // not used for a second copy.
    EXPECT_FALSE(componentBox(*sheet, "components/Card.astro")->isEnabled());
    EXPECT_FALSE(sheet->findChild<QWidget *>("busy")->isVisible());
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // The callback belongs to the copy, so closing afterwards must not call it again.
    EXPECT_EQ(m_done, 1);
}

TEST_F(TransferSheetView, theOutputShowsTheLastFortyLinesAndTheFailure)
{
    useFixtureLibrary();
    RecordingNpm npm;
    qputenv("STANDIN_NPM", "many");
    auto model = openBlog();
    auto sheet = show(Direction::intoSite(model));
    componentBox(*sheet, "components/Card.astro")->click();
    awaitTask(sheet->copy());
    // One line more than the label shows: the log keeps all 41, and mid(1) leaves the last 40.
    ASSERT_EQ(sheet->log().size(), 41);
    EXPECT_EQ(sheet->findChild<QLabel *>("log")->text(), sheet->log().mid(1).join('\n'));
    EXPECT_FALSE(sheet->findChild<QWidget *>("error")->isVisible());

    // A failing install shows in the bottom bar, and the sheet ends finished.
    qputenv("STANDIN_NPM", "fail");
    auto again = show(Direction::intoSite(model));
    // The first copy put Card into the site. Removing it before the tick makes the file new again,
    // so there is something to copy; the list itself comes from the library and is not affected.
    QDir(*model->root() + "/src/components").removeRecursively();
    componentBox(*again, "components/Card.astro")->click();
    awaitTask(again->copy());
    auto *error = again->findChild<QWidget *>("error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->findChild<QLabel *>("text")->text(), "npm install ist fehlgeschlagen (Exit 1).");
    EXPECT_EQ(button(*again, "close")->text(), "Fertig");
}

TEST_F(TransferSheetView, theWindowOpensTheSheetForItsSite)
{
    useFixtureLibrary();
    auto model = openBlog();
    EXPECT_TRUE(ContentView::canPerform(WebsiteAction::Kind::addComponents));
    ContentView view(model);
    view.perform(WebsiteAction::of(WebsiteAction::Kind::addComponents));
    ComponentTransferSheet *sheet = view.componentTransferSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->direction().kind, Direction::Kind::intoSite);
    EXPECT_EQ(sheet->direction().model, model);
    // Asked again, the same sheet.
    view.perform(WebsiteAction::of(WebsiteAction::Kind::addComponents));
    EXPECT_EQ(view.componentTransferSheet(), sheet);
    // The window's sheet may fill its list after perform() has returned, and the box clicked next
    // must exist.
    EXPECT_TRUE(waitUntil([&] { return !sheet->components().empty(); }));

    // "Integration hinzufügen …" opens the integration sheet over it with the
    // missing names; closing that reads the site again.
    componentBox(*sheet, "components/Hero.astro")->click();
    auto *add = sheet->findChild<QPushButton *>("addIntegration");
    ASSERT_TRUE(add);
    add->click();
    // Searched below the component sheet, which shows that the integration sheet is its child and
    // not the window's.
    auto *integration = sheet->findChild<IntegrationSheet *>();
    ASSERT_TRUE(integration);
    EXPECT_TRUE(integration->isVisible());
    auto *names = integration->findChild<QLineEdit *>();
    ASSERT_TRUE(names);
    EXPECT_EQ(names->text(), "react");
    integration->reject();
    EXPECT_TRUE(waitUntil([&] { return !sheet->integrationSheet(); }));

    sheet->reject();
    // The window lets go of the sheet only after it has closed, perhaps a turn of the event loop
    // later. The local pointer must not be used from here on.
    EXPECT_TRUE(waitUntil([&] { return view.componentTransferSheet() == nullptr; }));
}

} // namespace

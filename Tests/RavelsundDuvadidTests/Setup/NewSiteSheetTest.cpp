/*
 * Puts the dialog that creates a new site through its paces by its own widgets: the folder shown
 * for a typed name, the components offered, the step rows of a run, and what the window does with
 * the finished site. The fixture gives the tests an empty component library in the settings, and a
 * test that wants components writes them there before it builds the sheet. A test that starts a
 * run first sets up CreateAstroStandIn and any environment variables that steer it, then clicks
 * and polls the creator's state, because the run goes on while events are processed. Those
 * variables belong to the whole process and are unset once the run has used them. The window tests
 * open the sheet through ContentView, so the save, the questions and the switch of site are
 * covered too.
 */
#include "App/RavelsundDuvadidApp.h"
#include "Preview/StandInTools.h"
#include "Setup/CreateAstroStandIn.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/SilentServer.h"
#include "Tooling/ChildProcess.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProjectModel/JSONValue.h"
#include "Setup/FirstCommitSheet.h"
#include "Setup/NewSiteSheet.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Window/WindowStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Kind = SiteCreator::State::Kind;
using Step = SiteCreator::Step;

namespace {

// Writes text to path, replacing what was there.
void writeFile(const QString &path, const QByteArray &text)
{
    // QFile creates no directories, so the parent is made first. That is what lets a test put
    // "components/ui/Hero.astro" into an empty library.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

// Runs git in folder, waits up to 30 seconds and returns the trimmed standard output. A command
// that prints nothing, or writes just to standard error, gives an empty string.
QString git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Gives a test clean settings, a component library of its own and a model. Google Test builds a
// new fixture for every test, so components written by one are not seen by the next.
class NewSiteSheetTest : public ::testing::Test
{
protected:
    // Settings outlast a test, and a creation stores its parent folder under newSite.parent. Left
    // in place, these keys would change the default folder that later tests expect.
    void SetUp() override
    {
        QSettings settings;
        for (const char *key : {"newSite.parent", "lastSite", "components.library"})
            settings.remove(QString::fromUtf8(key));
        // An empty library unless a test fills it.
        settings.setValue(QStringLiteral("components.library"), m_library.path());
        m_model = SiteModel::create();
    }
    // The library key points into a temporary folder that is deleted with the fixture, so the
    // setting must not outlive it.
    void TearDown() override { QSettings().remove(QStringLiteral("components.library")); }

    // Finds a descendant by object name and type and returns null when there is none. One test
    // relies on that null to show that the component section was not built.
    template <class T> T *child(QWidget *sheet, const char *name) const
    {
        return sheet->findChild<T *>(QString::fromUtf8(name));
    }
    // The symbol of each step row shown, in order.
    QStringList shownSymbols(NewSiteSheet &sheet) const
    {
        QStringList symbols;
        // The rows are looked up as "step" plus the integer value of the enum, so a row keeps its
        // name whether or not its neighbours are shown.
        for (const SiteCreator::Step step : SiteCreator::steps) {
            QWidget *row = sheet.findChild<QWidget *>(QStringLiteral("step%1").arg(int(step)));
            // A run without chosen components hides one row, which makes the list four symbols
            // long instead of five. isHidden() asks about the row's own flag and so works on a
            // sheet that was never shown, where isVisible() would be false for every row.
            if (!row->isHidden())
                symbols << row->property("symbol").toString();
        }
        return symbols;
    }

    // The window's new-site sheet, making "Mein Verein" in parent.
    NewSiteSheet *startCreation(MainWindow &window, const QString &parent) const
    {
        auto *content = window.findChild<ContentView *>();
        content->perform(WebsiteAction::of(WebsiteAction::Kind::newSite));
        NewSiteSheet *sheet = content->newSiteSheet();
        // Returned for the caller to assert on: the fatal ASSERT macros can be used just in
        // functions that return void.
        if (!sheet)
            return nullptr;
        sheet->setParentFolder(parent);
        child<QLineEdit>(sheet, "name")->setText(QStringLiteral("Mein Verein"));
        // click() does nothing on a disabled button, so the name has to be set before it. "Mein
        // Verein" gives the folder mein-verein, which the callers look for.
        child<QPushButton>(sheet, "create")->click();
        return sheet;
    }

    // Stands for the person's component library, and is deleted together with the fixture.
    QTemporaryDir m_library;
    std::shared_ptr<SiteModel> m_model;
};

} // namespace

// The default parent comes from newSite.parent if set, else from the folder that holds lastSite,
// else from Sites in the home folder. With "/srv/web/verein" as the last site, the new one is to
// go beside it, into "/srv/web".
TEST_F(NewSiteSheetTest, TheFolderRowFollowsTheNameAndTheRememberedFolders)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(NewSiteSheet::defaultParent(), home + "/Sites");
    QSettings().setValue(QStringLiteral("lastSite"), "/srv/web/verein");
    EXPECT_EQ(NewSiteSheet::defaultParent(), "/srv/web");
    QSettings().setValue(QStringLiteral("newSite.parent"), "/daten/seiten");
    EXPECT_EQ(NewSiteSheet::defaultParent(), "/daten/seiten");
    // With both keys gone the sheet built next falls back to Sites in the home folder, which the
    // table below counts on.
    QSettings().remove(QStringLiteral("newSite.parent"));
    QSettings().remove(QStringLiteral("lastSite"));

    NewSiteSheet sheet(m_model);
    auto *name = child<QLineEdit>(&sheet, "name");
    auto *create = child<QPushButton>(&sheet, "create");
    EXPECT_EQ(name->placeholderText(), "z. B. Mein Verein");
    EXPECT_EQ(child<QComboBox>(&sheet, "template")->currentText(), "Blog (Astro-Vorlage)");
    EXPECT_TRUE(child<QCheckBox>(&sheet, "keepSamples")->isChecked());
    // The sheet is not shown in this test, so its layout is activated by hand; otherwise the size
    // asked for next would not be worked out yet.
    sheet.layout()->activate();
    EXPECT_EQ(sheet.width(), 560);
    // A name without usable characters leaves "…" in place of the folder and keeps the button off.
    // "Über Uns" shows the umlaut spelled out as "ue", lower case and the hyphen for the space.
    // "--Mein   Verein--" shows that a run of spaces becomes one hyphen and that hyphens at the
    // edges are dropped.
    const struct
    {
        const char *typed;
        QString folder;
        bool creatable;
    } cases[] = {
        {"", home + "/Sites/…", false},
        {"!!!", home + "/Sites/…", false},
        {"Über Uns", home + "/Sites/ueber-uns", true},
        {"--Mein   Verein--", home + "/Sites/mein-verein", true},
    };
    for (const auto &c : cases) {
        // One sheet serves all the rows, so this also checks that the folder and the button follow
        // each change of the name, from unusable to usable.
        name->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(sheet.folderText(), c.folder) << c.typed;
        EXPECT_EQ(child<QLabel>(&sheet, "folder")->property("fullText").toString(), c.folder) << c.typed;
        EXPECT_EQ(create->isEnabled(), c.creatable) << c.typed;
    }
    // The name field still holds the last row of the table, so changing the parent alone has to
    // rebuild the folder, again with mein-verein at its end.
    sheet.setParentFolder(QStringLiteral("/tmp/anderswo"));
    EXPECT_EQ(sheet.folderText(), "/tmp/anderswo/mein-verein");
    // No library components: no section.
    EXPECT_EQ(child<QWidget>(&sheet, "componentSection"), nullptr);
}

// Numbers in names are compared as numbers, so Card2 comes before Card10, and the file in the ui
// subfolder follows them. The file with a leading dot and the one that is not .astro are not
// offered.
TEST_F(NewSiteSheetTest, LibraryComponentsAreOfferedAndPassedInLibraryOrder)
{
    const QDir library(m_library.path());
    writeFile(library.filePath("components/Card10.astro"), "---\n---\n<div />\n");
    writeFile(library.filePath("components/Card2.astro"), "---\n---\n<div />\n");
    // The comment between the --- lines becomes the caption under the component's box. The two
    // cards have none.
    writeFile(library.filePath("components/ui/Hero.astro"), "---\n/** Großes Bild mit Titel. */\n---\n<header />\n");
    writeFile(library.filePath("components/.Versteckt.astro"), "---\n---\n");
    writeFile(library.filePath("components/notes.md"), "Notiz\n");

    // The sheet is asked right after it is built, with no events processed in between, so the
    // library has to be read by then. The files are therefore written first.
    NewSiteSheet sheet(m_model);
    ASSERT_NE(child<QWidget>(&sheet, "componentSection"), nullptr);
    QStringList offered;
    for (const ComponentInfo &component : sheet.library())
        offered << component.path;
    EXPECT_EQ(offered, (QStringList{"components/Card2.astro", "components/Card10.astro", "components/ui/Hero.astro"}));
    QStringList boxes;
    for (QCheckBox *box : child<QWidget>(&sheet, "componentSection")->findChildren<QCheckBox *>())
        boxes << box->text();
    EXPECT_EQ(boxes, (QStringList{"Card2", "Card10", "Hero"}));
    QStringList captions;
    for (QLabel *label : child<QWidget>(&sheet, "componentSection")->findChildren<QLabel *>())
        captions << label->text();
    // Tested with contains(), so further labels in the section do not matter.
    EXPECT_TRUE(captions.contains("Großes Bild mit Titel."));

    // Ticked Hero, then Card2, then Card10 on and off again.
    child<QCheckBox>(&sheet, "components/ui/Hero.astro")->setChecked(true);
    child<QCheckBox>(&sheet, "components/Card2.astro")->setChecked(true);
    child<QCheckBox>(&sheet, "components/Card10.astro")->setChecked(true);
    child<QCheckBox>(&sheet, "components/Card10.astro")->setChecked(false);
    // Hero was ticked before Card2 and still comes second: the choice is read in library order,
    // not in the order of the clicks. Card10, ticked and unticked again, leaves no trace.
    EXPECT_EQ(sheet.chosenComponents(), (QStringList{"components/Card2.astro", "components/ui/Hero.astro"}));
}

// symbol() works from the state and the step passed in, so no sheet, settings or fixture is
// needed. Its rule is one of position: a step before the current one is done, the current one
// carries the running or failed mark, and a later one is an empty circle.
TEST(NewSiteSheetSymbols, StepsBeforeTheRunningOrFailedOneAreDoneAndTheFailedOneIsMarked)
{
    using State = SiteCreator::State;
    // In running(sync) the sync step is third, so two ticks come before its arrows and two circles
    // follow. A failure given without a step has no position, so no row is marked and none counts
    // as done.
    const struct
    {
        State state;
        QStringList symbols;
    } cases[] = {
        {State::idle(), {"circle", "circle", "circle", "circle", "circle"}},
        {State::running(Step::scaffold), {"arrow.triangle.2.circlepath", "circle", "circle", "circle", "circle"}},
        {State::running(Step::sync),
         {"checkmark.circle.fill", "checkmark.circle.fill", "arrow.triangle.2.circlepath", "circle", "circle"}},
        {State::done("/x"),
         {"checkmark.circle.fill", "checkmark.circle.fill", "checkmark.circle.fill", "checkmark.circle.fill",
          "checkmark.circle.fill"}},
        {State::failed("kaputt"), {"circle", "circle", "circle", "circle", "circle"}},
        {State::failed("kaputt", Step::scaffold), {"xmark.circle.fill", "circle", "circle", "circle", "circle"}},
        {State::failed("kaputt", Step::sync, "sync kaputt"),
         {"checkmark.circle.fill", "checkmark.circle.fill", "xmark.circle.fill", "circle", "circle"}},
        {State::failed("kaputt", Step::commit),
         {"checkmark.circle.fill", "checkmark.circle.fill", "checkmark.circle.fill", "checkmark.circle.fill",
          "xmark.circle.fill"}},
    };
    for (const auto &c : cases) {
        QStringList symbols;
        for (const Step step : SiteCreator::steps)
            symbols << NewSiteSheet::symbol(c.state, step);
        EXPECT_EQ(symbols, c.symbols) << int(c.state.kind);
    }
}

// The scaffold step is held until release() and fails after it, which gives the test a steady
// moment to look at the locked sheet and then the failed one.
TEST_F(NewSiteSheetTest, IntegrationWhileRunningNothingCanBeChangedOrLeftAndAFailureStaysVisible)
{
    Testing::CreateAstroStandIn standIn;
    // The variables reach the scaffold program through its environment, so they have to be set
    // before the click that starts it.
    qputenv("STANDIN_SCAFFOLD", "waitfail");
    qputenv("STANDIN_LINES", "450");
    // The component is offered but left unticked: its box is there to be found disabled during the
    // run, while the component row stays hidden.
    writeFile(QDir(m_library.path()).filePath("components/Card.astro"), "---\n---\n<div />\n");
    QTemporaryDir parent;
    NewSiteSheet sheet(m_model);
    sheet.setParentFolder(parent.path());
    // Shown for real, because whether reject() closed the sheet is read from isVisible() below.
    sheet.show();
    child<QLineEdit>(&sheet, "name")->setText(QStringLiteral("Mein Verein"));
    auto *progress = child<QWidget>(&sheet, "progress");
    EXPECT_TRUE(progress->isHidden());
    child<QPushButton>(&sheet, "create")->click();
    // Waits for the first log line as well as for the running step, so the program is known to
    // have started and written something before the sheet is looked at.
    ASSERT_TRUE(Testing::waitUntil([&] {
        return sheet.creator().state() == SiteCreator::State::running(Step::scaffold) &&
               !sheet.creator().log().isEmpty();
    }));

    // No component was ticked: four steps, the first one running.
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(shownSymbols(sheet), (QStringList{"arrow.triangle.2.circlepath", "circle", "circle", "circle"}));
    EXPECT_FALSE(child<QLineEdit>(&sheet, "name")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&sheet, "components/Card.astro")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&sheet, "cancel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&sheet, "create")->isEnabled());
    // reject() is also what Escape calls on a dialog, so disabling the cancel button is not
    // enough: the sheet has to ignore the call itself while the run goes on.
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible());

    standIn.release();
    ASSERT_TRUE(Testing::waitUntil([&] { return sheet.creator().state().kind == Kind::failed; }));
    // The run has ended and has read its variables. Left set, they would hold up and fail the runs
    // of later tests.
    qunsetenv("STANDIN_SCAFFOLD");
    qunsetenv("STANDIN_LINES");
    EXPECT_EQ(sheet.creator().components(), QStringList());
    auto *failure = child<QWidget>(&sheet, "failure");
    EXPECT_FALSE(failure->isHidden());
    EXPECT_EQ(failure->findChild<QLabel *>("text")->text(),
              "create-astro ist fehlgeschlagen (Exit 3). Bitte die Internetverbindung prüfen und „Anlegen“ noch "
              "einmal wählen.");
    // The very first step failed, so there is no tick, and the three steps never reached keep
    // their circles.
    EXPECT_EQ(shownSymbols(sheet), (QStringList{"xmark.circle.fill", "circle", "circle", "circle"}));
    // The log view holds the newest 60 of the 400 lines kept.
    EXPECT_EQ(sheet.creator().log().size(), SiteCreator::logLimit);
    const QStringList shown = child<QPlainTextEdit>(&sheet, "log")->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), NewSiteSheet::shownLogLines);
    // The run writes 450 numbered lines and then the error. The view's 60 lines are that error and
    // the 59 lines before it, and 450 - 59 + 1 = 392 is the first of those.
    EXPECT_EQ(shown.first(), "Zeile 392");
    EXPECT_EQ(shown.last(), "▲ error Unable to download template blog");
    EXPECT_TRUE(child<QLineEdit>(&sheet, "name")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&sheet, "create")->isEnabled());
    // The same call that was ignored during the run now closes the sheet, because a failed run
    // leaves nothing to protect.
    sheet.reject();
    EXPECT_FALSE(sheet.isVisible());
}

// The run succeeds in both rows; they differ in what becomes of the open edit. An edit that can be
// saved is written, and then the window moves to the new site. One that cannot be saved keeps the
// window on the old site.
TEST_F(NewSiteSheetTest, IntegrationTheWebsiteMenuCreatesTheSiteAndOpensItOnlyOnceTheOldEditsAreSaved)
{
    Testing::CreateAstroStandIn standIn;
    RecordingDialogPresenter presenter;
    MainWindow::setDidAutoOpen(true);
    const struct
    {
        const char *label;
        const char *entry;
        bool saves; // a TOML entry cannot be saved
    } cases[] = {
        {"saved first", "src/content/news/eintrag-1.md", true},
        {"edit kept", "src/content/orte/bootshaus.toml", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir parent;
        // Declared after the temporary folder and so destroyed before it: the window lets go of
        // its site while the files are still there.
        MainWindow window;
        // The window holds an unsaved edit of another site.
        const QString old = QDir(parent.path()).filePath(QStringLiteral("alt"));
        // QFile::copy creates no directories, so the target for the schema files is made here.
        QDir().mkpath(old + "/.astro/collections");
        ASSERT_TRUE(Testing::copyFixtureSite(QStringLiteral("verein"), old, false));
        const QDir schemas(Testing::fixtureSitePath(QStringLiteral("verein")) + "/.astro/collections");
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), old + "/.astro/collections/" + file);
        Testing::awaitTask(window.model().siteOpening()->open(old));
        window.model().setSelectedEntry(QString::fromUtf8(c.entry));
        // The edit below appends to the loaded body, so the text has to be there first; otherwise
        // the new paragraph would be put after an empty body.
        ASSERT_TRUE(Testing::waitUntil([&] { return !window.model().loadedText().isEmpty(); }));
        if (c.saves) {
            window.model().setBody(window.model().body() + QStringLiteral("\nNeuer Absatz.\n"));
        } else {
            // The draft is taken out as a copy, changed in one field and handed back whole, which
            // leaves the other fields as loaded.
            JSONValue::Object draft = window.model().draft();
            draft[QStringLiteral("name")] = JSONValue(QStringLiteral("Neues Bootshaus"));
            window.model().setDraft(draft);
        }
        // Without an unsaved change there would be nothing to save or to lose, and both rows would
        // pass for the wrong reason.
        ASSERT_TRUE(window.model().hasChanges());

        auto *content = window.findChild<ContentView *>();
        ASSERT_NE(content, nullptr);
        content->perform(WebsiteAction::of(WebsiteAction::Kind::newSite));
        NewSiteSheet *sheet = content->newSiteSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        // Becomes null when the sheet is deleted, which is how the wait below can notice the
        // closing. The plain pointer would dangle then.
        QPointer<NewSiteSheet> watched(sheet);
        sheet->setParentFolder(parent.path());
        child<QLineEdit>(sheet, "name")->setText(QStringLiteral("Neuer Verein"));
        child<QCheckBox>(sheet, "keepSamples")->setChecked(false);
        child<QPushButton>(sheet, "create")->click();
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("neuer-verein"));
        if (c.saves) {
            // Waits for both ends of the hand-over, the sheet gone and the new folder open, as
            // either may come first. On a timeout the log is printed if the sheet still exists to
            // give it.
            ASSERT_TRUE(Testing::waitUntil([&] { return !watched && window.model().root() == folder; },
                                           std::chrono::seconds(120)))
                << (watched ? watched->creator().log().join('\n').toStdString() : std::string("closed"));
            EXPECT_EQ(content->newSiteSheet(), nullptr);
            EXPECT_FALSE(window.model().schemas().empty());
            // Read from disk and not from the model, which holds the new site by now: the
            // paragraph must have been written before the old site was left.
            QFile saved(QDir(old).filePath(QString::fromUtf8(c.entry)));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll().contains("Neuer Absatz."));
        } else {
            // The run itself is not affected by the unsaved edit and reaches done; what is held
            // back is the opening.
            ASSERT_TRUE(Testing::waitUntil([&] { return sheet->creator().state().kind == Kind::done; },
                                           std::chrono::seconds(120)));
            // The failed save was reported; the old site and the sheet stay.
            ASSERT_TRUE(Testing::waitUntil([&] { return !presenter.requests.isEmpty(); }));
            // Nothing is supposed to happen from here on, so a short wait gives a late switch of
            // site or a late closing the time to show itself.
            QTest::qWait(100);
            EXPECT_TRUE(watched);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(window.model().root(), old);
            EXPECT_TRUE(window.model().hasChanges());
            // The new site is finished on disk even though the window did not open it.
            EXPECT_TRUE(QFileInfo(folder + "/.ravelsund.json").exists());
            sheet->reject();
        }
        // The parent folder is remembered in both rows, so it does not depend on the new site
        // being opened.
        EXPECT_EQ(QSettings().value(QStringLiteral("newSite.parent")).toString(), parent.path());
        // The presenter is shared by the rows, and the second waits for a request to appear. One
        // left over from the first would end that wait too early.
        presenter.requests.clear();
    }
}

// Covers a failure in the middle of a run: the mark and its reason in the row, the removal of the
// half-made folder, and a second run under the same name from the same sheet.
TEST_F(NewSiteSheetTest, IntegrationAFailedStepIsMarkedWithItsErrorLineAndAnlegenWorksAgain)
{
    Testing::CreateAstroStandIn standIn;
    QTemporaryDir parent;
    NewSiteSheet sheet(m_model);
    sheet.setParentFolder(parent.path());
    sheet.show();
    // The stand-in's Node is new enough: no word about it.
    QTest::qWait(300);
    // The note is hidden at the start as well, so the wait before this line gives the check of the
    // Node version time to answer.
    EXPECT_TRUE(child<QWidget>(&sheet, "nodeNote")->isHidden());
    child<QLineEdit>(&sheet, "name")->setText(QStringLiteral("Mein Verein"));
    qputenv("STANDIN_SYNC", "fail");
    child<QPushButton>(&sheet, "create")->click();
    ASSERT_TRUE(Testing::waitUntil([&] { return sheet.creator().state().kind == Kind::failed; },
                                   std::chrono::seconds(60)));
    // Has to be unset before the second click, or the second run would fail at the same step.
    qunsetenv("STANDIN_SYNC");

    // The steps done keep their tick, the failed one is marked and says why.
    EXPECT_EQ(shownSymbols(sheet),
              (QStringList{"checkmark.circle.fill", "xmark.circle.fill", "circle", "circle"}));
    // The sync row is called step2 after its enum value, although it is the second one shown: the
    // row between it and the first is hidden, as no component was chosen.
    auto *detail = child<QWidget>(&sheet, "step2")->findChild<QLabel *>("detail");
    EXPECT_FALSE(detail->isHidden());
    EXPECT_EQ(detail->text(), "sync kaputt");
    EXPECT_TRUE(child<QWidget>(&sheet, "step0")->findChild<QLabel *>("detail")->isHidden());
    EXPECT_EQ(child<QWidget>(&sheet, "failure")->findChild<QLabel *>("text")->text(),
              "astro sync ist fehlgeschlagen (Exit 2). Bitte „Anlegen“ noch einmal wählen; scheitert es wieder, die "
              "Fehlerzeile weitergeben.");
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("mein-verein"));
    // Removing the half-made folder is what frees the name for the second run below.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(sheet.creator().log().contains("Den angefangenen Ordner " + folder + " wieder entfernt."));

    // "Anlegen" again with the same name: a new run that gets through.
    ASSERT_TRUE(child<QPushButton>(&sheet, "create")->isEnabled());
    child<QPushButton>(&sheet, "create")->click();
    // The state still shows the old failure until a new run begins. Waiting first for it to change
    // and then for done tells a click that started nothing from a run that did not get through.
    ASSERT_TRUE(Testing::waitUntil([&] { return sheet.creator().state().kind != Kind::failed; }));
    ASSERT_TRUE(Testing::waitUntil([&] { return sheet.creator().state().kind == Kind::done; },
                                   std::chrono::seconds(60)))
        << sheet.creator().log().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/.ravelsund.json"));
    sheet.hide();
}

// The note appears without a name typed or a click on the create button, and it quotes the version
// that the node program printed.
TEST_F(NewSiteSheetTest, IntegrationTheSheetNamesANodeTooOldBeforeItStarts)
{
    Testing::CreateAstroStandIn standIn;
    // Set before the sheet is built, so its first question to Node already gets the old version.
    standIn.setNode("echo v20.20.2");
    NewSiteSheet sheet(m_model);
    sheet.show();
    auto *note = child<QWidget>(&sheet, "nodeNote");
    // The version comes from a program, so the note turns up some time after the sheet is shown.
    ASSERT_TRUE(Testing::waitUntil([&] { return !note->isHidden(); }));
    EXPECT_EQ(note->findChild<QLabel *>("text")->text(),
              "Node v20.20.2 ist zu alt: create-astro 5.2.4 braucht Node 22.12 oder neuer. Bitte zuerst Node "
              "aktualisieren.");
    sheet.hide();
}

// Git refuses to commit without a name and an address. The site is still created and opened, with
// a repository that has no commit, and the window asks for the two and makes the commit
// afterwards.
TEST_F(NewSiteSheetTest, IntegrationWithoutAGitNameTheWindowOffersToSetItAndCommits)
{
    Testing::CreateAstroStandIn standIn;
    // Switched off before the run starts, so that the creation already meets a Git without an
    // identity.
    standIn.setGitIdentity(false);
    RecordingDialogPresenter presenter;
    MainWindow::setDidAutoOpen(true);
    QTemporaryDir parent;
    MainWindow window;
    window.show();
    auto *content = window.findChild<ContentView *>();
    ASSERT_NE(content, nullptr);
    content->perform(WebsiteAction::of(WebsiteAction::Kind::newSite));
    NewSiteSheet *sheet = content->newSiteSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setParentFolder(parent.path());
    child<QLineEdit>(sheet, "name")->setText(QStringLiteral("Ohne Namen"));
    child<QPushButton>(sheet, "create")->click();
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("ohne-namen"));
    FirstCommitSheet *hint = nullptr;
    // The hint is looked up again on every turn because it does not exist until the new site is
    // open. All three conditions belong together: found, visible, and the window on the new
    // folder.
    ASSERT_TRUE(Testing::waitUntil(
        [&] {
            hint = window.findChild<FirstCommitSheet *>();
            return hint && hint->isVisible() && window.model().root() == folder;
        },
        std::chrono::seconds(120)));
    EXPECT_EQ(content->newSiteSheet(), nullptr);
    EXPECT_TRUE(child<QLabel>(hint, "explanation")->text().startsWith("Die neue Website ist angelegt."));
    // rev-list --all prints one line per commit, so empty output means the repository has none
    // yet.
    EXPECT_EQ(git(folder, {"rev-list", "--all"}), QString());

    // "Später": the status line keeps offering the commit, also after the
    // site opened again, and brings the sheet back.
    auto *bar = window.findChild<WindowStatusBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->setupCommitButton()->isVisible());
    // The first hint may be hidden or deleted when it is put off, and the wait below accepts
    // either.
    QPointer<FirstCommitSheet> first(hint);
    child<QPushButton>(hint, "later")->click();
    ASSERT_TRUE(Testing::waitUntil([&] { return !first || !first->isVisible(); }));
    // Putting the hint off must not commit behind the person's back.
    EXPECT_EQ(git(folder, {"rev-list", "--all"}), QString());
    EXPECT_TRUE(bar->setupCommitButton()->isVisible());
    EXPECT_EQ(bar->setupCommitButton()->text(), "Noch nicht gesichert …");
    Testing::awaitTask(window.model().siteOpening()->open(folder));
    ASSERT_EQ(window.model().root(), folder);
    EXPECT_TRUE(bar->setupCommitButton()->isVisible());
    bar->setupCommitButton()->click();
    // The hint is asked of ContentView this time: a search through the window could still find the
    // first one if that was hidden and not deleted.
    ASSERT_TRUE(Testing::waitUntil([&] {
        hint = content->setupCommitSheet();
        return hint && hint->isVisible();
    }));

    // Both are needed, the e-mail one that looks like one.
    auto *commit = child<QPushButton>(hint, "commit");
    // Name and address are typed into the hint itself, since Git has neither of its own in this
    // test.
    child<QLineEdit>(hint, "name")->setText(QStringLiteral("Anna Test"));
    child<QLineEdit>(hint, "email")->setText(QStringLiteral("anna"));
    EXPECT_FALSE(commit->isEnabled());
    child<QLineEdit>(hint, "email")->setText(QStringLiteral("anna@example.org"));
    EXPECT_TRUE(commit->isEnabled());
    QPointer<FirstCommitSheet> watched(hint);
    commit->click();
    ASSERT_TRUE(Testing::waitUntil([&] { return !watched || !watched->isVisible(); }, std::chrono::seconds(30)));
    // git log prints a line for each commit, so comparing the whole output also shows that there
    // is exactly one, made under the name and address just entered.
    EXPECT_EQ(git(folder, {"log", "--format=%an <%ae>|%s"}),
              QStringLiteral("Anna Test <anna@example.org>|Ravelsund einrichten"));
    // Porcelain status lists each changed or untracked file. Empty output means the one commit
    // took in everything the creation wrote.
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), QString());
    // With the commit made, the status line has nothing left to offer.
    EXPECT_FALSE(bar->setupCommitButton()->isVisible());
}

// Strg+Q while a new site is made (npm waits for a registry that never
// answers, and the sheet cannot be cancelled) asks first; agreed, the
// application quits, the run's programs end and its half-made folder goes.
TEST_F(NewSiteSheetTest, IntegrationQuittingDuringACreationAsksThenEndsTheRunAndRemovesItsFolder)
{
    Testing::CreateAstroStandIn standIn;
    // Accepts connections and never answers. It is declared before the application and so outlives
    // it, which keeps npm waiting until the quitting ends it.
    Testing::SilentServer registry;
    QTemporaryDir cache;
    QTemporaryDir parent;
    // create-astro's own install failed, so the creator runs the real npm,
    // which finds nothing in its cache and waits for the registry.
    qputenv("STANDIN_SCAFFOLD", "install");
    qputenv("STANDIN_NPM", "real");
    qputenv("npm_config_registry", registry.url(QString()).toUtf8());
    qputenv("npm_config_cache", QFile::encodeName(cache.path()));
    RecordingDialogPresenter presenter;
    // One answer per question, in this order: the first press of Strg+Q lets the run go on, the
    // second ends it.
    presenter.answers = {QStringLiteral("Weiterlaufen lassen"), QStringLiteral("Abbrechen und beenden")};
    MainWindow::setDidAutoOpen(true);
    RavelsundDuvadidApp app;
    QSignalSpy quitting(&app, &RavelsundDuvadidApp::quitting);
    // A QPointer, because the window is deleted during the quitting and its becoming null is
    // checked below.
    QPointer<MainWindow> window = app.newMainWindow();
    NewSiteSheet *sheet = startCreation(*window, parent.path());
    ASSERT_NE(sheet, nullptr);
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("mein-verein"));
    // A connection at the registry shows that npm is running and waiting. From here the run cannot
    // finish by itself, so what ends it later has to be the quitting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return registry.connected(0); }, 60000))
        << sheet->creator().log().join('\n').toStdString();
    ASSERT_EQ(sheet->creator().state().kind, Kind::running);
    // The folder has to exist now, or its absence at the end would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(folder));

    // Strg+Q: the window's quit action, which the sheet over it carries.
    QAction *quit = nullptr;
    // The action is found by its shortcut in the sheet's own list, since the sheet lies over the
    // window.
    for (QAction *action : sheet->actions())
        if (action->shortcut() == QKeySequence(QKeySequence::Quit))
            quit = action;
    ASSERT_NE(quit, nullptr) << "the sheet has no Strg+Q";
    const auto pressQuit = [&] { quit->trigger(); };
    pressQuit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.requests.size() == 1; }, 5000));
    EXPECT_EQ(presenter.requests[0].title, QStringLiteral("Die neue Website wird noch angelegt. Abbrechen und beenden?"));
    // Gives a quit that comes despite the answer time to arrive before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(quitting.count(), 0) << "\"Weiterlaufen lassen\" keeps the application";
    EXPECT_EQ(sheet->creator().state().kind, Kind::running);

    // Started just before the second press, so the time covers the question, the closing, the end
    // of the programs and the removal of the folder.
    QElapsedTimer clock;
    clock.start();
    pressQuit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitting.count() == 1; }, 5000));
    // Two requests in all: the answer to the first press was not kept, and the second press asked
    // again.
    EXPECT_EQ(presenter.requests.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 1000));
    // The application's end: its work ends and is waited for.
    RavelsundDuvadidApp::finishWork(std::chrono::seconds(5));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the half-made folder stayed";
    EXPECT_EQ(ChildProcess::runningGroups(), 0) << "a program of the run still runs";
    EXPECT_LT(clock.elapsed(), 10000);
    std::printf("quit to clean end: %lld ms\n", static_cast<long long>(clock.elapsed()));
    // Unset by hand at the end, as the environment would carry the silent registry and the empty
    // cache into later tests.
    for (const char *name : {"STANDIN_SCAFFOLD", "STANDIN_NPM", "npm_config_registry", "npm_config_cache"})
        qunsetenv(name);
}

// Closing the window while a new site is made asks the same question; the
// window stays until the person agrees, then closes and the run ends.
TEST_F(NewSiteSheetTest, ClosingTheWindowDuringACreationAsksFirst)
{
    Testing::CreateAstroStandIn standIn;
    // The scaffold step waits for a release that this test does not give, so the run lasts until
    // the closing window ends it.
    qputenv("STANDIN_SCAFFOLD", "wait");
    QTemporaryDir parent;
    RecordingDialogPresenter presenter;
    presenter.answers = {QStringLiteral("Weiterlaufen lassen"), QStringLiteral("Abbrechen und beenden")};
    MainWindow::setDidAutoOpen(true);
    // Created on the heap and watched by a QPointer, because the window deletes itself once it has
    // closed for good.
    QPointer<MainWindow> window = new MainWindow;
    window->show();
    NewSiteSheet *sheet = startCreation(*window, parent.path());
    ASSERT_NE(sheet, nullptr);
    // One recorded npx call shows that the scaffold program was started, so there is a process
    // that the closing has to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.calls(QStringLiteral("npx")).size() == 1; }, 20000));
    ASSERT_GE(ChildProcess::runningGroups(), 1);

    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.requests.size() == 1; }, 5000));
    EXPECT_EQ(presenter.requests[0].title, QStringLiteral("Die neue Website wird noch angelegt. Abbrechen und beenden?"));
    // A window that closed despite the first answer would be gone after this wait.
    QTest::qWait(100);
    EXPECT_FALSE(window.isNull());
    EXPECT_GE(ChildProcess::runningGroups(), 1);

    window->close();
    // The second close() asks again, takes the other answer, and this time the window goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    // The programs end after the window has gone, so they are waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([] { return ChildProcess::runningGroups() == 0; }, 5000));
    // Remaining tasks are waited for here, while the temporary folder they may still be using
    // exists.
    SiteModel::finishRunningTasks(std::chrono::seconds(5));
    qunsetenv("STANDIN_SCAFFOLD");
}


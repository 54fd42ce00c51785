/*
 * Checks the sheets that list what kept a publication back or what is wrong after it. The lists
 * are put straight into the model's git workspace, whose change makes the matching sheet appear
 * without a wait, and closing a sheet has to clear its list again. Buttons, keys and rows are then
 * used as a person would, and the effect is read from the model's selection, the recorded alerts
 * and the recorded workspace calls.
 */
#include "Platform/SemanticColor.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"
#include "Support/OpenSiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Window/PublishProblemRow.h"
#include "Window/PublishProblemsSheet.h"
#include "Window/PublishSheets.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

const QString menus = "src/data/menus.json";

// An entry is given for files that hold several, and a node for a place inside a menu. Leaving
// both out means the file as a whole.
PublishProblem problem(const QString &file, std::optional<QString> entry, const QString &message,
                       std::optional<QList<int>> node = std::nullopt)
{
    return PublishProblem{file, std::move(entry), message, std::move(node)};
}

// The verein site opened as a folder: its news entries and the menu "main"
// of src/data/menus.json.
class PublishProblemsSheetTest : public OpenSiteFixture
{
protected:
    void SetUp() override
    {
        OpenSiteFixture::SetUp();
        m_site = copySite("verein");
        openCopy();
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
        // Comes last because it needs both the opened model and the window its sheets belong to.
        sheets = new PublishSheets(m_model, window.get());
    }

    void TearDown() override
    {
        // The window is taken down before the base fixture, so nothing on screen outlives the site
        // it shows.
        window.reset();
        OpenSiteFixture::TearDown();
    }

    // Asks for the sheet anew each time. The result is null while the matching list has not
    // brought one up, so callers check it or rely on having just set the list.
    PublishProblemsSheet *shown(bool warnings) const
    {
        return warnings ? sheets->warningsSheet() : sheets->problemsSheet();
    }

    static QString heading(const PublishProblemsSheet *sheet)
    {
        return sheet->findChild<QLabel *>("heading")->text();
    }

    std::unique_ptr<QWidget> window;
    PublishSheets *sheets = nullptr;
    RecordingDialogPresenter presenter;
};

// Both sheets share one class, and the differences lie in heading, colour, the button for forcing
// and the rows' tool tips.
TEST_F(PublishProblemsSheetTest, ProblemsAndWarningsLookAsTheySay)
{
    m_model->git()->setPublishProblems(std::vector<PublishProblem>{
        problem("src/content/news/eintrag-1.md", std::nullopt, "title: Erwartet Text"),
        problem("src/data/team.json", "anna", "name: Pflichtfeld fehlt"),
        problem("src/content/news/neu.md", std::nullopt, "Datei lässt sich nicht lesen"),
    });
    PublishProblemsSheet *problems = shown(false);
    ASSERT_TRUE(problems);
    EXPECT_TRUE(problems->isVisible());
    EXPECT_EQ(problems->size(), QSize(560, 420));
    EXPECT_EQ(problems->windowModality(), Qt::WindowModal);
    EXPECT_EQ(heading(problems), "Nicht veröffentlicht");
    // The expected colour is resolved with the sheet's own palette, so the comparison holds for
    // light and dark schemes alike.
    EXPECT_EQ(problems->findChild<QLabel *>("heading")->palette().color(QPalette::WindowText).name(),
              SemanticColors::color(SemanticColor::red, problems->palette()).name());
    // Ends the test on a wrong count, since the rows are read by index below.
    ASSERT_EQ(problems->rows().size(), 3u);
    // Listed file: its title; entry of a shared file: " › " and the entry;
    // a file not among the entries: its path.
    EXPECT_EQ(problems->rows()[0]->place(), "Eintrag 1");
    EXPECT_EQ(problems->rows()[0]->message(), "title: Erwartet Text");
    EXPECT_EQ(problems->rows()[1]->place(), "src/data/team.json › anna");
    EXPECT_EQ(problems->rows()[2]->place(), "src/content/news/neu.md");
    EXPECT_EQ(problems->rows()[0]->toolTip(), "Eintrag öffnen");
    ASSERT_TRUE(problems->forceButton());
    EXPECT_EQ(problems->forceButton()->text(), "Trotzdem veröffentlichen …");

    // The node makes this a menu item, which changes the row's tool tip. The place still names
    // just the file and the entry.
    m_model->git()->setPublishWarnings(std::vector<PublishProblem>{problem(menus, "main", "Hauptmenü › Alt: fehlt", QList<int>{1})});
    PublishProblemsSheet *warnings = shown(true);
    ASSERT_TRUE(warnings);
    EXPECT_EQ(heading(warnings), "Veröffentlicht, aber Menüpunkte führen ins Leere");
    EXPECT_EQ(warnings->findChild<QLabel *>("heading")->palette().color(QPalette::WindowText).name(),
              SemanticColors::color(SemanticColor::orange, warnings->palette()).name());
    // After a publication there is nothing left to force, so the button must be absent from the
    // widget tree and not merely hidden.
    EXPECT_FALSE(warnings->forceButton());
    EXPECT_FALSE(warnings->findChild<QPushButton *>("forceButton"));
    EXPECT_EQ(warnings->rows()[0]->toolTip(), "Menüpunkt öffnen");
    EXPECT_EQ(warnings->rows()[0]->place(), "src/data/menus.json › main");
}

TEST_F(PublishProblemsSheetTest, CloseAndReturnClearTheList)
{
    // Closing by button and by Return must have the same effect; the list is set again in each
    // round because the round before cleared it.
    for (const bool byKey : {false, true}) {
        m_model->git()->setPublishProblems(std::vector<PublishProblem>{problem("a.md", std::nullopt, "kaputt")});
        // A guarded pointer, as the sheet may be deleted while it closes.
        QPointer<PublishProblemsSheet> sheet = shown(false);
        ASSERT_TRUE(sheet);
        if (byKey)
            QTest::keyClick(sheet, Qt::Key_Return);
        else
            sheet->closeButton()->click();
        // The list is empty as soon as the click or key returns. The sheet itself gets one pass of
        // the event loop to disappear.
        EXPECT_FALSE(m_model->git()->publishProblems()) << byKey;
        QTest::qWait(0);
        EXPECT_FALSE(sheet && sheet->isVisible()) << byKey;
    }
    // Escape closes the warnings too, and clears them.
    m_model->git()->setPublishWarnings(std::vector<PublishProblem>{problem(menus, "main", "x", QList<int>{0})});
    QTest::keyClick(shown(true), Qt::Key_Escape);
    EXPECT_FALSE(m_model->git()->publishWarnings());
}

// The same sheet is forced twice, first answered with cancel and then with consent. The list in
// the model shows which of the two took effect.
TEST_F(PublishProblemsSheetTest, ForcingAsksFirstAndClosesBeforePublishing)
{
    m_model->git()->setPublishProblems(std::vector<PublishProblem>{problem("a.md", std::nullopt, "kaputt")});
    QPointer<PublishProblemsSheet> sheet = shown(false);
    // Cancelled: the sheet stays.
    presenter.answers = {"Abbrechen"};
    sheet->forceButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.requests.size() == 1; }, 5000));
    // This reference is used before the second click only, since a further request may move the
    // stored ones.
    const AlertRequest &ask = presenter.requests[0];
    EXPECT_EQ(ask.title, "Ohne Prüfung veröffentlichen?");
    EXPECT_EQ(ask.message, "Nur sinnvoll, wenn die Prüfung irrt. Sonst schlägt der Build der Website fehl, und die "
                           "bisherige Fassung bleibt online, bis der Fehler behoben ist.");
    EXPECT_EQ(ask.buttons[0], (AlertRequest::Button{"Trotzdem veröffentlichen", AlertRequest::Role::destructive}));
    // Leaves time for a sheet that would close late; without the pause the checks below could pass
    // too early.
    QTest::qWait(50);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(m_model->git()->publishProblems());

    // Confirmed: the sheet goes, then the publication (a folder site has
    // nothing to publish, so nothing more happens).
    presenter.answers = {"Trotzdem veröffentlichen"};
    sheet->forceButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000));
    EXPECT_FALSE(m_model->git()->publishProblems());
}

// The four cases run on one model, and the last two depend on the menu opened by the second.
TEST_F(PublishProblemsSheetTest, RowsRevealEntriesAndMenuItems)
{
    // An entry file: selected in its collection; the sheet closes.
    m_model->git()->setPublishProblems(std::vector<PublishProblem>{problem("src/content/news/eintrag-2.md", std::nullopt, "x")});
    // Selection and closing happen within the click, so none of the checks here wait.
    shown(false)->rows()[0]->click();
    EXPECT_EQ(m_model->selectedEntry(), "src/content/news/eintrag-2.md");
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::collection("news"));
    EXPECT_FALSE(m_model->git()->publishProblems());

    // A dead link of another menu entry: opened, its node selected once loaded.
    m_model->git()->setPublishWarnings(std::vector<PublishProblem>{problem(menus, "main", "x", QList<int>{1, 0})});
    // The path {1, 0} means the first child of the second item. The entry is selected at once, but
    // its node can be selected only after the entry has loaded, hence the wait for that one value.
    shown(true)->rows()[0]->click();
    EXPECT_EQ(m_model->selectedEntry(), menus + "#main");
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::collection("menus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->menuLinks()->selectedNode() == IndexPath{1, 0}; }, 10000));
    EXPECT_FALSE(m_model->git()->publishWarnings());

    // Of the menu already open: the node at once.
    m_model->git()->setPublishWarnings(std::vector<PublishProblem>{problem(menus, "main", "x", QList<int>{0})});
    // The menu is already loaded, so the node moves from {1, 0} to {0} without a wait.
    shown(true)->rows()[0]->click();
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), IndexPath{0});

    // A file nothing lists: the selection stays, the sheet still closes.
    m_model->git()->setPublishWarnings(std::vector<PublishProblem>{problem("src/gibt/es-nicht.md", std::nullopt, "x")});
    shown(true)->rows()[0]->click();
    EXPECT_EQ(m_model->selectedEntry(), menus + "#main");
    EXPECT_FALSE(m_model->git()->publishWarnings());
}

// The folder is deleted behind the back of the open model. Showing it has to create it again
// first, or there would be nothing to reveal.
TEST_F(PublishProblemsSheetTest, ShowInFinderRecreatesAMissingSiteFolder)
{
    RecordingWorkspace workspace;
    QDir(m_site).removeRecursively();
    m_model->revealing()->showInFinder();
    EXPECT_TRUE(QFileInfo(m_site).isDir());
    ASSERT_EQ(workspace.revealed.size(), 1);
    // Compared with the cleaned path, so a redundant separator or dot in the fixture's path makes
    // no difference.
    EXPECT_EQ(workspace.revealed[0], QStringList{QDir::cleanPath(m_site)});
}

} // namespace

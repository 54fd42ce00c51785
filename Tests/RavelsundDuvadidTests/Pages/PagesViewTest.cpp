/*
 * Checks the page tree from the texts of a single row up to the view inside the window. A table of
 * made-up pages goes through PageRow's functions, while the other tests put a PagesView on a
 * model, mostly with a copy of the blog fixture open, and read its rows, bar and empty view.
 * Changes in the model reach the tree through the event loop, so processEvents() stands between a
 * change and a look at the rows; the bar is read directly after its change. Clicks on rows end in
 * the model's selection, and the build button leads through the consent to the model's trial
 * build.
 */
#include "Model/Preview/TrialBuild.h"
#include "Pages/PagesView.h"

#include "Model/SiteFixture.h"
#include "Pages/PageRow.h"
#include "Platform/BusyIndicator.h"
#include "Platform/ContentUnavailableView.h"
#include "Platform/SymbolIcon.h"
#include "SiteStructure/SiteRoutes.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/ListColumn.h"
#include "Window/RowRoles.h"
#include "Window/SidebarModel.h"
#include "Window/SidebarView.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace Ravelsund;

namespace {

using Kind = SitePage::Kind;
using State = SitePage::BuildState;

// Searches depth first by display text: a row comes before its children, and these before its next
// sibling. The first match wins, so a text that occurs twice yields the upper row. Collapsed rows
// are found too, because the model is searched and not the tree.
QModelIndex find(const QAbstractItemModel &rows, const QString &text, const QModelIndex &parent = {})
{
    for (int row = 0; row < rows.rowCount(parent); ++row) {
        const QModelIndex index = rows.index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        if (const QModelIndex below = find(rows, text, index); below.isValid())
            return below;
    }
    // An invalid index means that the text is nowhere below the parent; tests assert isValid()
    // where the row is essential.
    return {};
}

TEST(PageRowTexts, FollowTheKindTheDraftFlagAndTheBuildState)
{
    // One page and the texts its row must show. The node is the name of the row's place in the
    // tree, which becomes the title when the page has none, as for "kontakt" and "rss".
    struct Case
    {
        const char *name;
        QString node;
        SitePage page;
        QString title, detail, help, badge, symbol;
    };
    // The two entries left out by the build differ in the draft flag, which wins over the build
    // state: "Entwurf" for the first, "nicht im Build" for the second. With the state unknown, as
    // for "kontakt", neither badge nor help speaks of the build. The home page is called
    // "Startseite" even though its own title is "Blog".
    const std::vector<Case> cases{
        {"home page with a title of its own",
         "/",
         {"/", "Blog", Kind(SitePage::File{"src/pages/index.astro"}), State::built},
         "Startseite",
         "/ · src/pages/index.astro",
         "/",
         "",
         "doc.richtext"},
        {"draft entry the build left out",
         "entwurf",
         {"/blog/entwurf", "Entwurf A", Kind(SitePage::Entry{"blog", "src/content/blog/entwurf.md", true}),
          State::notBuilt},
         "Entwurf A",
         "/blog/entwurf · blog",
         "/blog/entwurf – Entwurf: Der Build erzeugt diese Seite meist nicht.",
         "Entwurf",
         "doc.text"},
        {"entry the build left out",
         "alt",
         {"/blog/alt", "Alt", Kind(SitePage::Entry{"blog", "src/content/blog/alt.md", false}), State::notBuilt},
         "Alt",
         "/blog/alt · blog",
         "/blog/alt – der Build erzeugt diese Seite nicht (Filter in der Route, Entwurf oder Fehler).",
         "nicht im Build",
         "doc.text"},
        {"page file without a title",
         "kontakt",
         {"/kontakt", std::nullopt, Kind(SitePage::File{"src/pages/kontakt.astro"}), State::unknown},
         "kontakt",
         "/kontakt · src/pages/kontakt.astro",
         "/kontakt",
         "",
         "doc.richtext"},
        {"dynamic route",
         "[slug]",
         {"/tags/[slug]", std::nullopt, Kind(SitePage::Dynamic{"src/pages/tags/[slug].astro"}), State::unknown},
         "[slug]",
         "Route für mehrere Seiten · src/pages/tags/[slug].astro",
         "/tags/[slug]",
         "",
         "square.dashed"},
        {"built page with a matched source",
         "impressum",
         {"/seiten/impressum", "Impressum", Kind(SitePage::Derived{"src/texte/impressum.md"}), State::built},
         "Impressum",
         "/seiten/impressum · src/texte/impressum.md",
         "/seiten/impressum – Quelle per Textabgleich gefunden (src/texte/impressum.md): Der Text der Seite steht "
         "dort. "
         "Bei umgeformtem Text kann die Zuordnung danebenliegen.",
         "",
         "doc.text.magnifyingglass"},
        {"built page without a source",
         "rss",
         {"/rss", std::nullopt, Kind(SitePage::Built{}), State::built},
         "rss",
         "/rss · nur im Build",
         "/rss – nur im Build gefunden (Paket oder Hilfsfunktion): Die Quelle ist unbekannt.",
         "",
         "shippingbox"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const SitePageNode node{c.page.url, c.node, c.page, std::nullopt};
        // The title alone needs the node as well, for its fallback name; the other texts come from
        // the page.
        EXPECT_EQ(PageRow::title(node, c.page), c.title);
        EXPECT_EQ(PageRow::detail(c.page), c.detail);
        EXPECT_EQ(PageRow::help(c.page), c.help);
        EXPECT_EQ(PageRow::badge(c.page), c.badge);
        EXPECT_EQ(PageRow::symbol(c.page), c.symbol);
        // Catches a symbol name that matches the table but has no icon behind it.
        EXPECT_TRUE(SymbolIcon::exists(c.symbol));
    }
}

class PagesViewTest : public Testing::SiteFixture
{
};

// The sidebar's row leads to the view, whose rows carry the page texts, and
// a click opens a page's source; a folder row opens nothing.
TEST_F(PagesViewTest, SidebarRowShowsTheTreeAndClicksOpenSources)
{
    const QString site = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);
    ContentView window(model);
    window.resize(1200, 700);
    window.show();
    auto *sidebar = window.findChild<SidebarView *>();
    auto *column = window.findChild<ListColumn *>();
    ASSERT_TRUE(sidebar && column);
    // Lets the window take in the opened site before its rows are searched.
    QCoreApplication::processEvents();

    const QModelIndex pagesRow = find(*sidebar->rows(), "Seiten");
    ASSERT_TRUE(pagesRow.isValid());
    EXPECT_EQ(pagesRow.parent().data().toString(), "Inhalte");
    EXPECT_EQ(pagesRow.row(), 0);
    EXPECT_EQ(pagesRow.data(RowRoles::Symbol).toString(), "globe");
    EXPECT_EQ(pagesRow.data(Qt::ToolTipRole).toString(),
              "Die Website als Adressbaum: feste Seiten und Einträge, die Seiten erzeugen");
    sidebar->choose(pagesRow);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::pages());
    PagesView *view = column->pages();
    ASSERT_EQ(column->currentWidget(), view);
    QCoreApplication::processEvents();

    // A reference to the view's own model, so later searches see its current rows.
    const QStandardItemModel &rows = *view->rows();
    const QModelIndex home = rows.index(0, 0);
    EXPECT_EQ(home.data().toString(), "Startseite");
    EXPECT_EQ(home.data(Qt::AccessibleTextRole).toString(), "Startseite, /");
    const QModelIndex blog = find(rows, "blog");
    ASSERT_TRUE(blog.isValid());
    // "blog" is only a step in the addresses of the entries below it, with no page of its own,
    // hence the folder symbol.
    EXPECT_FALSE(blog.data(PageRow::HasPage).toBool());
    EXPECT_EQ(blog.data(PageRow::Symbol).toString(), "folder");
    // Found by its title, while the address uses the file's name, "ueber-uns". The draft flag
    // alone gives badge and tooltip here, as no build has run.
    const QModelIndex draft = find(rows, "Über uns");
    ASSERT_TRUE(draft.isValid());
    EXPECT_EQ(draft.data(PageRow::Badge).toString(), "Entwurf");
    EXPECT_EQ(draft.data(PageRow::Detail).toString(), "/blog/ueber-uns · blog");
    EXPECT_EQ(draft.data(Qt::ToolTipRole).toString(),
              "/blog/ueber-uns – Entwurf: Der Build erzeugt diese Seite meist nicht.");

    // A folder row opens nothing.
    QTreeView *tree = view->tree();
    // The click goes to the viewport, because visualRect() gives viewport coordinates and the
    // tree's items are handled there.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(blog).center());
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::pages());

    // A page file opens in the project browser.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(home).center());
    // The sidebar moves to the folder that holds the file, and the file itself becomes the
    // selection within it.
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::project("src/pages"));
    EXPECT_EQ(model->selectedFile(), "src/pages/index.astro");
    // The column has switched to another widget, which is why the page view must be chosen again
    // before the keyboard part.
    EXPECT_NE(column->currentWidget(), view);

    // An entry opens in the editor, also from the keyboard.
    sidebar->choose(find(*sidebar->rows(), "Seiten"));
    QCoreApplication::processEvents();
    // Looked up again instead of using the index from above: a plain QModelIndex must not be kept
    // across a change of its model.
    tree->expand(find(rows, "blog"));
    const QModelIndex hello = find(rows, "Hallo Welt");
    ASSERT_TRUE(hello.isValid());
    // The key event acts on the tree's current row, so focus and current index have to be set
    // before it is sent.
    tree->setFocus();
    tree->setCurrentIndex(hello);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("blog"));
    EXPECT_EQ(model->selectedEntry(), "src/content/blog/hallo-welt.md");
}

TEST_F(PagesViewTest, EmptySiteShowsThatNoPagesWereFound)
{
    // No site is opened in this model, so the view has to cope with having neither routes nor
    // entries.
    auto model = makeModel();
    PagesView view(model.get());
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.emptyView()->isVisible());
    EXPECT_EQ(view.emptyView()->title(), "Keine Seiten gefunden");
    EXPECT_EQ(view.emptyView()->symbol(), "globe");
    EXPECT_EQ(view.emptyView()->description(), "In src/pages liegt keine Seite, und kein Eintrag hat eine Adresse.");

    // A route map without pages and no entries: still empty.
    model->setRoot(m_folder.path());
    // An empty route map is a different input from none at all, and must lead to the same empty
    // view.
    model->setRoutes(std::make_shared<SiteRoutes>());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.emptyView()->isVisible());
    // The empty view takes the tree's place and does not appear beside it.
    EXPECT_FALSE(view.tree()->isVisible());
}

TEST_F(PagesViewTest, BarAsksForConsentOnlyWithoutItAndFollowsTheBuildState)
{
    // Answers the alerts with the button texts listed in answers and keeps what was asked in
    // requests, so no dialog waits for a user.
    RecordingDialogPresenter presenter;
    const QString site = copySite("blog");
    auto model = makeModel();
    // A second model on the same folder plays the other window.
    auto other = makeModel();
    openSite(*model, site);
    openSite(*other, site);
    model->setSidebarSelection(SidebarItem::pages());
    PagesView view(model.get());
    view.show();
    QCoreApplication::processEvents();

    // Without a build: the info line and the prominent button.
    EXPECT_EQ(view.barText()->text(), "Ohne Build bestimmt: Seiten aus dynamischen Routen und Paketen fehlen evtl.");
    EXPECT_EQ(view.barSymbol()->property(SymbolIcon::symbolProperty).toString(), "info.circle");
    EXPECT_EQ(view.buildButton()->text(), "Mit Build abgleichen");
    EXPECT_EQ(view.buildButton()->toolTip(), "Baut die Website einmal (astro build, in einen temporären Ordner) und "
                                             "ergänzt die Liste um alle Seiten, die wirklich entstehen");
    EXPECT_TRUE(view.buildButton()->isVisible());

    // Without consent the alert comes; cancelling it records nothing.
    presenter.answers = {"Abbrechen"};
    view.buildButton()->click();
    // The question is answered through the event loop, not within click().
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isAskingToBuild(); }, 5000));
    ASSERT_EQ(presenter.requests.size(), 1);
    const AlertRequest &alert = presenter.requests.front();
    EXPECT_EQ(alert.title, "Website zum Abgleich bauen?");
    EXPECT_EQ(alert.message,
              "Der Build führt auch die Erweiterungen (Integrationen) der Website aus. Sie können mehr tun als bauen, "
              "etwa andere Projekte bauen oder Dateien außerhalb schreiben. Das ist Sache der Website; Ravelsund kann "
              "es nicht verhindern. Die Zusage gilt für diese Website, bis du sie wechselst.");
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].text, "Bauen");
    // The cancel role is compared along with the text, since the role tells the presenter which
    // button means leaving things as they are.
    EXPECT_EQ(alert.buttons[1], (AlertRequest::Button{"Abbrechen", AlertRequest::Role::cancel}));
    EXPECT_FALSE(model->trialBuild()->isBuildStructureAllowed());
    // The key must be absent altogether: a stored "false" would count as a recorded answer too.
    EXPECT_FALSE(QSettings().contains(TrialBuild::buildStructureAllowedKey()));
    EXPECT_FALSE(model->trialBuild()->isBuildingStructure());

    // While another window runs a command of the site, the bar says so
    // instead of offering the button.
    other->setSiteCommand(QStringLiteral("Website bauen"));
    // The command was set on the other model only, yet this view follows without a turn of the
    // event loop.
    EXPECT_FALSE(view.buildButton()->isVisible());
    EXPECT_TRUE(view.blockedLabel()->isVisible());
    EXPECT_EQ(view.blockedLabel()->text(), "Es läuft schon „Website bauen“ in dieser Website.");
    other->setSiteCommand(std::nullopt);
    EXPECT_TRUE(view.buildButton()->isVisible());
    EXPECT_FALSE(view.blockedLabel()->isVisible());

    // With consent the button builds at once, without asking; the bar then
    // shows only the progress.
    model->trialBuild()->allowBuildStructure();
    // Consent was given directly on the model, so the alert count stays at the 1 of the cancelled
    // question.
    view.buildButton()->click();
    EXPECT_EQ(presenter.requests.size(), 1);
    // The build starts within click() when consent exists, so no waiting is needed here.
    EXPECT_TRUE(model->trialBuild()->isBuildingStructure());
    EXPECT_TRUE(view.busyIndicator()->isVisible());
    EXPECT_EQ(view.barText()->text(), "Baue die Website …");
    EXPECT_FALSE(view.buildButton()->isVisible());
    EXPECT_FALSE(view.blockedLabel()->isVisible());
    // The copy has no packages: the build fails and says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->trialBuild()->isBuildingStructure(); }, 60000));
    ASSERT_TRUE(model->errorMessage());
    // Only the beginning is compared, because the exit code depends on how the command fails.
    EXPECT_TRUE(model->errorMessage()->startsWith("Der Build ist fehlgeschlagen (Exit "));
    // A failed build leaves no built pages behind, so the bar falls back to the text from before
    // it.
    EXPECT_EQ(view.barText()->text(), "Ohne Build bestimmt: Seiten aus dynamischen Routen und Paketen fehlen evtl.");

    // After a build: its time and count, and "Neu abgleichen".
    model->trialBuild()->setBuiltPages(std::vector<BuiltSite::Page>{{"/", "Blog", false, std::nullopt},
                                                      {"/blog/hallo-welt", "Hallo Welt", false, std::nullopt}});
    const QDateTime at(QDate(2026, 12, 17), QTime(9, 5));
    // The time is handed over in UTC and shown in local time. At UTC+1, 09:05 is stored as 08:05
    // and shown as 09:05 again, so the check holds in any time zone.
    model->trialBuild()->setBuiltAt(at.toUTC());
    // The count is that of the two pages set above, not of the rows in the tree.
    EXPECT_EQ(view.barText()->text(), "Mit Build von 09:05 abgeglichen: 2 Seiten");
    EXPECT_EQ(view.barSymbol()->property(SymbolIcon::symbolProperty).toString(), "checkmark.seal");
    EXPECT_EQ(view.buildButton()->text(), "Neu abgleichen");
    EXPECT_TRUE(view.buildButton()->isVisible());

    // The tree now knows what the build left out: the draft stays a draft.
    QCoreApplication::processEvents();
    view.tree()->expandAll();
    const QModelIndex draft = find(*view.rows(), "Über uns");
    // "Über uns" is not among the two built pages, so this row would read "nicht im Build" if the
    // draft flag did not come first.
    EXPECT_EQ(draft.data(PageRow::Badge).toString(), "Entwurf");
    const QModelIndex home = view.rows()->index(0, 0);
    // "/" is among the built pages and therefore carries no badge.
    EXPECT_EQ(home.data(PageRow::Badge).toString(), "");
}

TEST_F(PagesViewTest, AllowingTheBuildInTheAlertRecordsTheConsentAndBuilds)
{
    RecordingDialogPresenter presenter;
    const QString site = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);
    PagesView view(model.get());
    view.show();
    // Set before the click, so the answer is ready whenever the alert appears.
    presenter.answers = {"Bauen"};
    view.buildButton()->click();
    // Unlike with consent given beforehand, the build starts only after the alert's answer has
    // come back, so the test must wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->trialBuild()->isBuildingStructure(); }, 5000));
    EXPECT_TRUE(model->trialBuild()->isBuildStructureAllowed());
    EXPECT_EQ(presenter.requests.size(), 1);
    // Waits for the build to end, so that it does not outlive the model and the copied site.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->trialBuild()->isBuildingStructure(); }, 60000));
}

TEST_F(PagesViewTest, TreeIsReadOnChangesNotOnPaints)
{
    const QString site = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);
    PagesView view(model.get());
    view.resize(500, 600);
    view.show();
    QCoreApplication::processEvents();
    // Opening may take more than one read, so the later checks count from this value and not from
    // a fixed number.
    const int reads = view.treeReads();
    EXPECT_GE(reads, 1);
    view.tree()->expandAll();
    for (int i = 0; i < 5; ++i) {
        // repaint() paints at once, whereas update() calls could be merged into a single paint.
        view.tree()->viewport()->repaint();
        view.repaint();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(view.treeReads(), reads);

    // Several inputs changing in one turn: one read, and the expanded rows
    // stay expanded.
    ASSERT_TRUE(view.tree()->isExpanded(find(*view.rows(), "blog")));
    // Only the home page counts as built here, which turns the other entries into pages the build
    // left out.
    model->trialBuild()->setBuiltPages(std::vector<BuiltSite::Page>{{"/", "Blog", false, std::nullopt}});
    // Entries and routes are set to the values they already have; they add signals to the burst
    // without changing the tree's content.
    model->setEntries(model->entries());
    model->setRoutes(model->sharedRoutes());
    model->trialBuild()->setBuiltAt(QDateTime::currentDateTimeUtc());
    QCoreApplication::processEvents();
    // Four changes lead to one read, which shows that a change only marks the tree and the reading
    // waits for the event loop.
    EXPECT_EQ(view.treeReads(), reads + 1);
    // Searched anew, since the read may have replaced the rows that older indexes pointed to.
    const QModelIndex blog = find(*view.rows(), "blog");
    EXPECT_TRUE(view.tree()->isExpanded(blog));
    const QModelIndex hello = find(*view.rows(), "Hallo Welt");
    // The new badge proves that the single read came after the built pages were set. "Hallo Welt"
    // is no draft, so the build state decides.
    EXPECT_EQ(hello.data(PageRow::Badge).toString(), "nicht im Build");

    // A hidden view reads nothing until it is shown again.
    view.hide();
    // Takes the build result away again, a change that would cause a read in a visible view.
    model->trialBuild()->setBuiltPages(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.treeReads(), reads + 1);
    view.show();
    QCoreApplication::processEvents();
    // Showing the view makes up for the missed change with one read: one for the burst and one for
    // this.
    EXPECT_EQ(view.treeReads(), reads + 2);
}

} // namespace

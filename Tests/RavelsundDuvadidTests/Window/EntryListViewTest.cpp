#include "Support/FixtureSites.h"
#include "Window/EntryListView.h"

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/ResourceBundle.h"
#include "Support/AwaitTask.h"
#include "Support/TextFiles.h"

#include "Model/Document/FileLocks.h"
#include "Model/SiteFixture.h"
#include "Model/SiteModel.h"
#include "Platform/ContentUnavailableView.h"
#include "Window/EntryListModel.h"
#include "Window/ListHeader.h"
#include "Window/RowRoles.h"
#include "Window/SearchField.h"
#include "Window/WindowViewState.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Ravelsund;

namespace {

class EntryListViewTest : public Testing::SiteFixture
{
protected:
    // Collections set on the model directly: "news" with a top entry, a
    // folder "blog" and an index entry below it; "musik" for the search;
    // "custom" that the app cannot edit; two trashed entries.
    void fill(SiteModel &model)
    {
        model.setRoot(m_folder.path());
        CollectionSchema news, musik, custom;
        news.name = "news";
        musik.name = "musik";
        custom.name = "custom";
        model.setSchemas({news, musik, custom});
        model.setSources({{"custom", CollectionSource(CollectionSource::Loader::other("eigener Loader"))}});
        const auto ref = [](QString collection, QString path, QString title, std::optional<QString> slug = {}) {
            return EntryRef{collection, path, title, slug, false};
        };
        EntryRef changed = ref("news", "src/content/news/a.md", "Ein sehr langer Titel");
        changed.changed = true;
        model.setEntries({
            {"news",
             {changed, ref("news", "src/content/news/blog/b.md", "Bericht"),
              ref("news", "src/content/news/blog/c/index.md", "Chronik")}},
            {"musik",
             {ref("musik", "src/content/musik/eins.md", "Uber Musik"),
              ref("musik", "src/content/musik/Über/zwei.md", "Zwei", "neue-musik"),
              ref("musik", "src/content/musik/drei.md", "Drei", "musik")}},
            {"custom", {ref("custom", "src/content/custom/x.md", "X")}},
            {"__papierkorb", {ref("__papierkorb", "src/content/news/alt.md", "Alt")}},
        });
    }

    static QStringList titles(const EntryListView &view)
    {
        QStringList result;
        for (const EntryRef &entry : view.rows()->listed())
            result << entry.title;
        return result;
    }
    static QString overlay(const EntryListView &view)
    {
        return view.emptyView()->isHidden() ? QString() : view.emptyView()->title();
    }
    // A mouse click on the row of an entry, as the person makes it.
    static void click(EntryListView &view, const QString &id)
    {
        const int row = view.rows()->rowOf(id);
        ASSERT_GE(row, 0) << id.toStdString();
        const QModelIndex index = view.rows()->index(row, 0);
        // The list lays its rows out in batches: the first click waits for that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.list()->visualRect(index).isEmpty(); }, 5000));
        const QRect rect = view.list()->visualRect(index);
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The entry whose row the list shows selected; empty for none.
    static QString shown(const EntryListView &view)
    {
        const QModelIndexList rows = view.list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : view.rows()->listed()[size_t(rows.first().row())].id();
    }
    static void type(SiteModel &model, const QString &title)
    {
        JSONValue::Object draft = model.draft();
        draft["title"] = JSONValue(title);
        model.setDraft(draft);
    }
};

TEST_F(EntryListViewTest, FoldersCountsAndTheSearchOverTheWholeCollection)
{
    auto model = makeModel();
    WindowViewState state;
    fill(*model);
    EntryListView view(model.get(), &state);

    model->setSidebarSelection(SidebarItem::collection("news"));
    EXPECT_EQ(view.header()->title(), "news");
    EXPECT_EQ(titles(view), QStringList{"Ein sehr langer Titel"});
    EXPECT_EQ(view.header()->count(), "1 Eintrag");
    const QModelIndex first = view.rows()->index(0);
    EXPECT_EQ(first.data(RowRoles::Subtitle).toString(), "a.md");
    EXPECT_EQ(first.data(RowRoles::Badge).toString(), "pencil.circle.fill");
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), "Geändert");
    model->setMode(SiteMode::Git);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), "Noch nicht veröffentlicht");

    // An index file belongs to the folder above its own.
    model->setSidebarSelection(SidebarItem::inFolder("news", "blog"));
    EXPECT_EQ(titles(view), (QStringList{"Bericht", "Chronik"}));
    EXPECT_EQ(view.rows()->index(1).data(RowRoles::Subtitle).toString(), "blog/c/index.md");

    // The search reaches the whole collection; the title keeps the folder's count.
    SearchField &search = *view.searchField();
    EXPECT_TRUE(search.hitLabel()->isHidden());
    search.edit()->setText("titel");
    EXPECT_EQ(titles(view), QStringList{"Ein sehr langer Titel"});
    EXPECT_EQ(view.header()->count(), "2 Einträge");
    EXPECT_EQ(search.hitLabel()->text(), "1 Treffer");
    EXPECT_FALSE(search.clearButton()->isHidden());
    EXPECT_EQ(overlay(view), "");

    // Blanks list the folder, count it as hits, and never say "no results".
    search.edit()->setText("   ");
    EXPECT_EQ(titles(view), (QStringList{"Bericht", "Chronik"}));
    EXPECT_EQ(search.hitLabel()->text(), "2 Treffer");
    EXPECT_FALSE(search.clearButton()->isHidden());
    EXPECT_EQ(overlay(view), "");

    // No hits: the search's own message, also in a folder that is empty.
    search.edit()->setText("nirgends");
    EXPECT_EQ(overlay(view), "Keine Ergebnisse für „nirgends“");
    model->setSidebarSelection(SidebarItem::inFolder("news", "blog/leer"));
    EXPECT_EQ(search.text(), "nirgends"); // the same collection keeps its search
    EXPECT_EQ(overlay(view), "Keine Ergebnisse für „nirgends“");
    search.clearButton()->click();
    EXPECT_EQ(search.text(), "");
    EXPECT_EQ(overlay(view), "Hier liegen keine Einträge");
    EXPECT_EQ(view.emptyView()->description(), "Einträge in Unterordnern stehen links unter dem Ordner.");
    EXPECT_EQ(view.emptyView()->symbol(), "folder");

    // A folder with no entries of its own shows the hits of a search in its
    // collection, without the message over them.
    model->setSidebarSelection(SidebarItem::inFolder("news", "blog/leer"));
    search.edit()->setText("Bericht");
    EXPECT_EQ(titles(view), QStringList{"Bericht"});
    EXPECT_EQ(search.hitLabel()->text(), "1 Treffer");
    EXPECT_EQ(overlay(view), "");
    search.clearButton()->click();

    // Words folded, all required, each may match another text.
    model->setSidebarSelection(SidebarItem::collection("musik"));
    search.edit()->setText("über   MUSIK");
    EXPECT_EQ(titles(view), (QStringList{"Uber Musik", "Zwei"}));
    // Another collection, or the trash, starts with an empty search.
    model->setSidebarSelection(SidebarItem::collection("news"));
    EXPECT_EQ(search.text(), "");
    search.edit()->setText("x");
    model->setSidebarSelection(SidebarItem::trash());
    EXPECT_EQ(search.text(), "");
}

TEST_F(EntryListViewTest, MessagesButtonsAndTheTrash)
{
    auto model = makeModel();
    WindowViewState state;
    fill(*model);
    EntryListView view(model.get(), &state);

    // No selection.
    EXPECT_EQ(view.header()->title(), "Einträge");
    EXPECT_EQ(view.header()->count(), "0 Einträge");
    EXPECT_EQ(overlay(view), "Keine Collection gewählt");
    EXPECT_EQ(view.emptyView()->symbol(), "sidebar.left");
    EXPECT_FALSE(view.searchField()->isEnabled());
    EXPECT_FALSE(view.newEntryButton()->isEnabled());
    EXPECT_TRUE(view.revealButton()->isEnabled());

    // A collection the app cannot edit: its reason over the rows.
    model->setSidebarSelection(SidebarItem::collection("custom"));
    EXPECT_EQ(overlay(view), "Noch nicht bearbeitbar");
    EXPECT_EQ(view.emptyView()->symbol(), "lock.doc");
    EXPECT_TRUE(view.emptyView()->description().contains("eigener Loader"));
    EXPECT_EQ(view.rows()->rowCount(), 1);

    // The trash: full paths, no new entries, no message while empty.
    state.setCanPresent(WindowViewState::Sheet::NewEntry, true);
    model->setSidebarSelection(SidebarItem::trash());
    EXPECT_EQ(view.header()->title(), "Papierkorb");
    EXPECT_EQ(view.rows()->index(0).data(RowRoles::Subtitle).toString(), "src/content/news/alt.md");
    EXPECT_FALSE(view.newEntryButton()->isEnabled());
    EXPECT_TRUE(view.searchField()->isEnabled());
    auto entries = model->entries();
    entries.erase("__papierkorb");
    model->setEntries(entries);
    EXPECT_EQ(view.rows()->rowCount(), 0);
    EXPECT_EQ(overlay(view), "");

    // "Neuer Eintrag" opens the sheet for the selected folder.
    model->setSidebarSelection(SidebarItem::inFolder("news", "blog"));
    ASSERT_TRUE(view.newEntryButton()->isEnabled());
    EXPECT_EQ(view.newEntryButton()->toolTip(), "Neuen Eintrag in „news“ anlegen (Strg+Alt+N)");
    view.newEntryButton()->click();
    EXPECT_TRUE(state.showNewEntry());
    EXPECT_EQ(state.newEntryFolder(), "blog");
}

TEST_F(EntryListViewTest, KeyboardEscapeAndStrgAltF)
{
    auto model = makeModel();
    WindowViewState state;
    fill(*model);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new EntryListView(model.get(), &state, &window);
    layout->addWidget(view);
    window.resize(320, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    model->setSidebarSelection(SidebarItem::collection("news"));
    view->list()->setFocus();

    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(view->searchField()->edit()->hasFocus());

    // Escape clears a field with text and is used up; in an empty field it
    // goes on to the window.
    struct Watcher : QObject
    {
        int escapes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                ++escapes;
            return false;
        }
    } watcher;
    view->installEventFilter(&watcher);
    view->searchField()->installEventFilter(&watcher);
    QTest::keyClicks(view->searchField()->edit(), "bericht");
    QTest::keyClick(view->searchField()->edit(), Qt::Key_Escape);
    EXPECT_EQ(view->searchField()->text(), "");
    EXPECT_EQ(watcher.escapes, 0);
    QTest::keyClick(view->searchField()->edit(), Qt::Key_Escape);
    EXPECT_GT(watcher.escapes, 0);
}

TEST_F(EntryListViewTest, SelectingARowSavesFirstAndStaysWhenTheSaveFails)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    WindowViewState state;
    EntryListView view(model.get(), &state);
    model->setSidebarSelection(SidebarItem::collection("news"));
    const auto rowOf = [&](const QString &id) { return view.rows()->index(view.rows()->rowOf(id)); };
    const auto selectedId = [&] {
        const QModelIndexList rows = view.list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : view.rows()->listed()[size_t(rows.first().row())].id();
    };
    const QString one = "src/content/news/eintrag-1.md";
    const QString two = "src/content/news/eintrag-2.md";

    view.list()->selectionModel()->setCurrentIndex(rowOf(one), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(model->selectedEntry(), one);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("title"); }, 10000));
    JSONValue::Object draft = model->draft();
    draft["title"] = JSONValue("Geändert");
    model->setDraft(draft);
    ASSERT_TRUE(Testing::breakEntryFile(site + "/" + one));
    view.list()->selectionModel()->setCurrentIndex(rowOf(two), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->errorMessage().has_value(); }, 10000));
    EXPECT_EQ(model->selectedEntry(), one);
    EXPECT_EQ(selectedId(), one);
}

// The real script whose field writes take a little longer (the context has
// no timers: the call waits by itself), so that clicks land while a save
// still waits for it.
std::shared_ptr<ScriptEngine> slowFieldWrites()
{
    auto [text, path] = ScriptEngine::readScript(ResourceBundle::locate("Ravelsund_RavelsundCore.bundle"));
    text += QStringLiteral(R"JS(
;(function () {
  const inner = globalThis.RV;
  globalThis.RV = Object.freeze({ call(name, args) {
    if (name === 'setField') { const end = Date.now() + 30; while (Date.now() < end) {} }
    return inner.call(name, args);
  } });
})();
)JS");
    return std::make_shared<ScriptEngine>(text, path);
}

TEST_F(EntryListViewTest, TheLastOfSeveralClicksWhileASaveWaitsIsTheOneThatOpens)
{
    const QString site = copySite("verein");
    auto model = SiteModel::create([] { return slowFieldWrites(); });
    openSite(*model, site);
    WindowViewState state;
    EntryListView view(model.get(), &state);
    view.resize(320, 700);
    view.show();
    model->setSidebarSelection(SidebarItem::collection("news"));
    const QString a = "src/content/news/eintrag-1.md";
    const QString b = "src/content/news/eintrag-2.md";
    const QString c = "src/content/news/eintrag-10.md";
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return !model->isSaving() && !model->selectionPending(); }, 15000);
    };
    click(view, a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedEntry() == a && !model->loadedText().isEmpty(); }, 10000));
    JSONValue::Object draft = model->draft();
    draft["title"] = JSONValue(QStringLiteral("A geändert"));
    model->setDraft(draft);

    // A → B → C → A while A's save waits for the script.
    click(view, b);
    ASSERT_TRUE(model->selectionPending());
    click(view, c);
    click(view, a);
    ASSERT_TRUE(model->selectionPending()) << "the clicks came while the save waited";
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->selectedEntry(), a);
    EXPECT_TRUE(Testing::readText(site + "/" + a).contains("title: A geändert"));
    const QModelIndexList rows = view.list()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), view.rows()->rowOf(a));

    // A → B while a save waits ends on B.
    draft = model->draft();
    draft["title"] = JSONValue(QStringLiteral("A zweimal"));
    model->setDraft(draft);
    click(view, b);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedEntry() == b; }, 10000));
    EXPECT_EQ(view.list()->selectionModel()->selectedRows().first().row(), view.rows()->rowOf(b));
}

TEST_F(EntryListViewTest, TheLastClickDecidesWhateverTheSearchDidWhileASaveWaits)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    WindowViewState state;
    EntryListView view(model.get(), &state);
    view.resize(320, 700);
    view.show();
    model->setSidebarSelection(SidebarItem::collection("news"));
    SearchField &search = *view.searchField();
    const QString a = "src/content/news/eintrag-1.md";
    const QString b = "src/content/news/eintrag-2.md";
    const QString c = "src/content/news/eintrag-10.md";
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return !model->isSaving() && !model->selectionPending(); }, 15000);
    };
    click(view, a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedEntry() == a && !model->loadedText().isEmpty(); }, 10000));

    // A's saves wait for its file, which the test holds.
    type(*model, "A geändert");
    std::optional<FileLocks::Lock> held = Testing::awaitTask(model->fileLocks().lock(a));
    click(view, b);
    ASSERT_TRUE(model->selectionPending());
    EXPECT_EQ(shown(view), b);
    type(*model, "A noch einmal");
    QTest::keyClicks(search.edit(), "10");
    EXPECT_EQ(titles(view), QStringList{"Eintrag 10"});
    click(view, c);
    EXPECT_EQ(shown(view), c);
    // Clearing the search lists all rows again: the one last chosen stays
    // shown, and a click on A is a click of its own.
    search.clearButton()->click();
    EXPECT_EQ(shown(view), c);
    click(view, a);
    EXPECT_EQ(shown(view), a);
    ASSERT_TRUE(model->selectionPending()) << "the clicks came while the save waited";
    held.reset();
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->selectedEntry(), a);
    EXPECT_EQ(shown(view), a);
    EXPECT_TRUE(Testing::readText(site + "/" + a).contains("title: A noch einmal"));

    // Another part of the window asks for B after the click on C: a second
    // click on C, whose row is still shown, is the last word.
    type(*model, "A dreimal");
    held = Testing::awaitTask(model->fileLocks().lock(a));
    click(view, c);
    model->changeSelection([&model, b] { model->setSelectedEntry(b); });
    EXPECT_EQ(shown(view), c);
    click(view, c);
    held.reset();
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->selectedEntry(), c);
    EXPECT_EQ(shown(view), c);
    EXPECT_TRUE(Testing::readText(site + "/" + a).contains("title: A dreimal"));
}

} // namespace

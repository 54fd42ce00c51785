/*
 * Checks what the sidebar shows and does for a site model: its sections and rows, the context menu
 * of each kind of row, and the selection. The first two tests put schemas, sources, entries and a
 * project tree straight into the model with fill(), so no site has to be opened. The third opens a
 * copied fixture site, because it needs a real entry that loads and a save that fails. Rows are
 * looked up by their text and then asked for roles or handed to the view, and the event loop gets
 * a turn after model changes before rows are read again.
 */
#include "Window/SidebarView.h"
#include "ProjectModel/ProjectFiles.h"

#include "Model/SiteFixture.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingWorkspace.h"
#include "Window/RowRoles.h"
#include "Window/SidebarModel.h"
#include "Window/WindowViewState.h"

#include <QMenu>
#include <QTest>

using namespace Ravelsund;

namespace {

class SidebarViewTest : public Testing::SiteFixture
{
protected:
    // A site folder with a project tree and the given collections, set on
    // the model directly (no opening).
    void fill(SiteModel &model, bool withTree = true)
    {
        // Only folders are made on disk. The entry files named further down exist just in the
        // lists given to the model.
        const QString root = m_folder.filePath("meine-site");
        QDir().mkpath(root + "/drafts/alt");
        QDir().mkpath(root + "/src/content/news/blog");
        model.setRoot(root);
        CollectionSchema news, custom, orte;
        news.name = "news";
        custom.name = "custom";
        orte.name = "orte";
        model.setSchemas({news, custom, orte});
        // The three sources differ on purpose: "news" is a plain folder, "custom" has a foreign
        // loader and shows as locked, and "orte" takes only TOML files. The last two therefore get
        // no "Neuer Eintrag hier …" in their menus.
        model.setSources({{"news", CollectionSource("src/content/news", std::nullopt, false)},
                          {"custom", CollectionSource(CollectionSource::Loader::other("eigener Loader"))},
                          {"orte", CollectionSource("src/content/orte", QStringList{"*.toml"}, false)}});
        // The third value is the file name up to its first dot, so
        // "src/content/news/blog/c/index.md" gives "index".
        const auto ref = [](QString collection, QString path) {
            return EntryRef{collection, path, QFileInfo(path).baseName(), std::nullopt, false};
        };
        // Two of the three "news" entries lie below blog, one of them a folder deeper, which gives
        // the counts 3 for "news" and 2 for "blog". "custom" has no list at all.
        model.setEntries({{"news",
                           {ref("news", "src/content/news/a.md"), ref("news", "src/content/news/blog/b.md"),
                            ref("news", "src/content/news/blog/c/index.md")}},
                          {"orte", {ref("orte", "src/content/orte/rathaus.toml")}}});
        if (withTree) {
            // The last value of a folder says whether it is ignored. It is set on "drafts" and on
            // "alt" inside it, but not on "src" or the site folder.
            ProjectFiles::Folder drafts{"drafts", "drafts", {{"alt", "drafts/alt", {}, {}, true}}, {"x.md"}, true};
            ProjectFiles::Folder src{"src", "src", {}, {"content.config.ts"}, false};
            model.project()->setProjectTree(ProjectFiles::Folder{"meine-site", "", {drafts, src}, {"a.txt", "b.txt"}, false});
        }
        // Lets queued updates run. This matters when fill() is called a second time with a view
        // already on the model.
        QCoreApplication::processEvents();
    }

    // Searches depth first and compares a row before its children, so the first match from the top
    // wins and a text used twice finds the upper row. Without a match the index is invalid. The
    // result is a plain index, so look the row up again after the model has changed.
    static QModelIndex find(const QAbstractItemModel &rows, const QString &text, const QModelIndex &parent = {})
    {
        for (int row = 0; row < rows.rowCount(parent); ++row) {
            const QModelIndex index = rows.index(row, 0, parent);
            if (index.data().toString() == text)
                return index;
            const QModelIndex below = find(rows, text, index);
            if (below.isValid())
                return below;
        }
        return {};
    }

    // Leaves out separators and marks disabled items, so one list comparison covers the order, the
    // texts and the enabled state: a disabled "Umbenennen …" becomes "Umbenennen … (aus)".
    static QStringList texts(QMenu *menu)
    {
        QStringList result;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                result << action->text() + (action->isEnabled() ? "" : " (aus)");
        }
        return result;
    }

    // The text must match exactly, including the ellipsis character. The result is null otherwise,
    // and the callers trigger it without a check.
    static QAction *action(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

TEST_F(SidebarViewTest, ShowsCollectionsFoldersLocksTheTrashInGitModeAndTheProject)
{
    auto model = makeModel();
    WindowViewState state;
    fill(*model, false);
    SidebarView view(model.get(), &state);
    const SidebarModel &rows = *view.rows();

    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(rows.index(0, 0).data().toString(), "Inhalte");
    EXPECT_TRUE(rows.index(0, 0).data(RowRoles::Section).toBool());
    // A heading only groups rows and must not become the selection.
    EXPECT_FALSE(rows.flags(rows.index(0, 0)) & Qt::ItemIsSelectable);
    // The media section holds the library's one row with its count.
    EXPECT_EQ(rows.index(1, 0).data().toString(), "Medien");
    ASSERT_EQ(rows.rowCount(rows.index(1, 0)), 1);
    const QModelIndex library = rows.index(0, 0, rows.index(1, 0));
    EXPECT_EQ(library.data().toString(), "Alle Medien");
    EXPECT_EQ(library.data(Qt::ToolTipRole).toString(),
              "Bilder und andere Medien aus src/ und public/, mit „verwendet in …“");
    EXPECT_EQ(rows.index(2, 0).data().toString(), "Collections");
    // Before a project tree is loaded the project section has no rows.
    EXPECT_EQ(rows.index(3, 0).data().toString(), "Projekt");
    EXPECT_EQ(rows.rowCount(rows.index(3, 0)), 0);

    const QModelIndex news = find(rows, "news");
    EXPECT_EQ(news.data(RowRoles::Symbol).toString(), "tray.full");
    EXPECT_EQ(news.data(RowRoles::Count).toInt(), 3);
    const QModelIndex blog = find(rows, "blog");
    EXPECT_EQ(blog.parent(), news);
    // Entries in deeper folders count too: b.md and c/index.md.
    EXPECT_EQ(blog.data(RowRoles::Count).toInt(), 2);
    // The folder is named relative to its collection, "blog" and not "src/content/news/blog".
    EXPECT_EQ(rows.item(blog), SidebarItem::inFolder("news", "blog"));

    const QModelIndex custom = find(rows, "custom");
    EXPECT_EQ(custom.data(RowRoles::Symbol).toString(), "lock.doc");
    EXPECT_TRUE(custom.data(RowRoles::Secondary).toBool());
    EXPECT_TRUE(custom.data(Qt::ToolTipRole).toString().contains("eigener Loader"));

    // The trash is a row of Git sites only, without a badge while empty.
    EXPECT_FALSE(find(rows, "Papierkorb").isValid());
    model->setMode(SiteMode::Git);
    QCoreApplication::processEvents();
    const QModelIndex trash = find(rows, "Papierkorb");
    ASSERT_TRUE(trash.isValid());
    EXPECT_EQ(trash.data(RowRoles::Count).toInt(), 0);
    EXPECT_EQ(rows.item(trash), SidebarItem::trash());

    // The project tree: the site folder, ignored folders dimmed all the way down.
    fill(*model);
    const QModelIndex top = find(rows, "meine-site");
    EXPECT_EQ(top.data(RowRoles::Symbol).toString(), "shippingbox");
    // Counts only the files directly in the site folder, a.txt and b.txt, not x.md in drafts or
    // content.config.ts in src.
    EXPECT_EQ(top.data(RowRoles::Count).toInt(), 2);
    EXPECT_TRUE(view.isExpanded(top));
    for (const char *name : {"drafts", "alt"}) {
        const QModelIndex ignored = find(rows, name);
        EXPECT_EQ(ignored.data(RowRoles::Symbol).toString(), "folder.badge.minus") << name;
        EXPECT_EQ(ignored.data(Qt::ToolTipRole).toString(), "Steht in .gitignore: wird nicht veröffentlicht");
    }
    EXPECT_EQ(find(rows, "src").data(RowRoles::Symbol).toString(), "folder");
    EXPECT_FALSE(find(rows, "src").data(RowRoles::Secondary).toBool());

    // New counts arrive in place: the rows stay, only their values change.
    QPersistentModelIndex kept(find(rows, "news"));
    auto entries = model->entries();
    entries["news"].pop_back();
    model->setEntries(entries);
    QCoreApplication::processEvents();
    // A persistent index turns invalid when its row is removed or the rows are reset, so a valid
    // one shows that the row itself was kept. Dropping the last of the three entries leaves 2.
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(kept.data(RowRoles::Count).toInt(), 2);
}

TEST_F(SidebarViewTest, ContextMenusOfferWhatTheRowAllows)
{
    // Records the folders that the menu items ask to show, so the test can compare them below.
    RecordingWorkspace workspace;
    auto model = makeModel();
    WindowViewState state;
    fill(*model);
    SidebarView view(model.get(), &state);
    const SidebarModel &rows = *view.rows();
    const QString root = *model->root();

    struct Case
    {
        const char *row;
        QStringList items;
    };
    const Case cases[] = {
        // The sheets are not there yet: their items say so and stay off.
        {"news", {"Neuer Eintrag hier … (aus)", "Neue Datei hier … (aus)", "Im Dateimanager zeigen"}},
        {"blog", {"Neuer Eintrag hier … (aus)", "Neue Datei hier … (aus)", "Im Dateimanager zeigen"}},
        {"custom", {"Neue Datei hier … (aus)", "Im Dateimanager zeigen"}}, // locked
        {"orte", {"Neue Datei hier … (aus)", "Im Dateimanager zeigen"}},   // TOML entries
        {"meine-site", {"Neue Datei hier … (aus)", "Im Dateimanager zeigen"}},
        {"drafts",
         {"Neue Datei hier … (aus)", "Im Dateimanager zeigen", "Umbenennen … (aus)", "In den Papierkorb legen … (aus)"}},
    };
    for (const Case &test : cases) {
        // The caller owns the menu that contextMenu() returns.
        std::unique_ptr<QMenu> menu(view.contextMenu(find(rows, test.row)));
        ASSERT_TRUE(menu) << test.row;
        EXPECT_EQ(texts(menu.get()), test.items) << test.row;
    }
    EXPECT_EQ(view.contextMenu(find(rows, "Inhalte")), nullptr);

    // "Im Dateimanager zeigen": the site folder for its own row, a collection's
    // folder for a folder row.
    std::unique_ptr<QMenu> menu(view.contextMenu(find(rows, "meine-site")));
    action(menu.get(), "Im Dateimanager zeigen")->trigger();
    menu.reset(view.contextMenu(find(rows, "blog")));
    action(menu.get(), "Im Dateimanager zeigen")->trigger();
    // Exactly two calls in the order of the clicks, each with a single absolute path.
    EXPECT_EQ(workspace.revealed, (QList<QStringList>{{root}, {root + "/src/content/news/blog"}}));

    // Once the window has its sheets, the items set what the sheet shows.
    for (auto sheet : {WindowViewState::Sheet::NewEntry, WindowViewState::Sheet::NewFile,
                       WindowViewState::Sheet::Rename, WindowViewState::Sheet::Delete})
        state.setCanPresent(sheet, true);
    // A new menu is needed, as the one held so far was built before the sheets could be presented.
    menu.reset(view.contextMenu(find(rows, "blog")));
    action(menu.get(), "Neuer Eintrag hier …")->trigger();
    // The test selects no row itself: triggering the item also moves the model's selection to the
    // row of the menu.
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inFolder("news", "blog"));
    EXPECT_EQ(state.newEntryFolder(), "blog");
    EXPECT_TRUE(state.showNewEntry());
    // Reset so that the check after the next trigger proves that this trigger opened the sheet,
    // not the one before.
    state.setShowNewEntry(false);
    menu.reset(view.contextMenu(find(rows, "news")));
    action(menu.get(), "Neuer Eintrag hier …")->trigger();
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));
    EXPECT_EQ(state.newEntryFolder(), "");
    EXPECT_TRUE(state.showNewEntry());
    action(menu.get(), "Neue Datei hier …")->trigger();
    // A new file's folder is relative to the site folder, unlike a new entry's, which is relative
    // to the collection.
    EXPECT_EQ(state.newFileFolder(), "src/content/news");
    menu.reset(view.contextMenu(find(rows, "alt")));
    action(menu.get(), "Umbenennen …")->trigger();
    action(menu.get(), "In den Papierkorb legen …")->trigger();
    EXPECT_EQ(state.renamePath(), "drafts/alt");
    EXPECT_EQ(state.deletePath(), "drafts/alt");
}

TEST_F(SidebarViewTest, SelectionGoesThroughTheModelAndStaysWhenTheSaveFails)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    WindowViewState state;
    SidebarView view(model.get(), &state);
    QCoreApplication::processEvents();
    const SidebarModel &rows = *view.rows();
    // Reads the view's own selection rather than the model's, so that the two can be compared.
    const auto selectedRow = [&] {
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        return selected.isEmpty() ? QString() : selected.first().data().toString();
    };

    view.choose(find(rows, "news"));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));
    EXPECT_EQ(selectedRow(), "news");
    // The model's own changes show in the rows.
    model->setSidebarSelection(SidebarItem::collection("orte"));
    EXPECT_EQ(selectedRow(), "orte");
    view.choose(find(rows, "news"));

    // Unsaved edits whose save fails: the row goes back to where it was.
    model->setSelectedEntry("src/content/news/eintrag-1.md");
    // The entry loads asynchronously. The draft is copied only once the title has arrived, so the
    // edit starts from loaded data.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("title"); }, 10000));
    JSONValue::Object draft = model->draft();
    draft["title"] = JSONValue("Geändert");
    model->setDraft(draft);
    // Choosing the row that is selected saves nothing.
    view.choose(find(rows, "news"));
    // A successful save would have cleared the changes, so their presence shows that none took
    // place.
    EXPECT_TRUE(model->hasChanges());
    // The file is broken only after the entry has loaded, so that loading succeeds and just the
    // save fails.
    ASSERT_TRUE(Testing::breakEntryFile(site + "/src/content/news/eintrag-1.md")); // the save fails
    view.choose(find(rows, "orte"));
    // The save ends later than choose() returns. The error message marks its end, and only then do
    // the model and the row show where the selection stayed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->errorMessage().has_value(); }, 10000));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));
    EXPECT_EQ(selectedRow(), "news");
}

} // namespace

/*
 * Tests the list of a project folder's files, without a window around it. Each test writes a small
 * site to disk, has the model scan it and then moves the model's sidebar selection, which the list
 * follows with its header, rows and empty view. Actions are read back from where they end up: the
 * model for a selected file, the window's view state for a new file, and the recording workspace
 * for files shown or opened. The scan must have finished before a folder is selected and its rows
 * are checked.
 */
#include "Window/ProjectFileList.h"

#include "Model/SiteFixture.h"
#include "Model/SiteModel.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Support/RecordingWorkspace.h"
#include "Window/FileRow.h"
#include "Window/ListHeader.h"
#include "Window/ProjectFileListModel.h"
#include "Window/RowRoles.h"
#include "Platform/ContentUnavailableView.h"
#include "Window/WindowViewState.h"

#include <QListView>
#include <QMenu>
#include <QToolButton>

using namespace Ravelsund;

namespace {

// Adds to the site fixture a hand-made site whose rows are known exactly, and a helper that reads
// them.
class ProjectFileListTest : public Testing::SiteFixture
{
protected:
    // A small site on disk: two files at the top, one in src, none in
    // public, an ignored file; the model's tree scanned from it.
    QString makeSite(SiteModel &model)
    {
        // The folder's name is what the header shows as the title of the top folder.
        const QString root = m_folder.filePath("meine-site");
        for (const char *file : {"astro.config.mjs", "README", "src/env.d.ts", "notizen.log"}) {
            // Creates the folder the file lies in, which is how src comes to exist; for the top
            // files it is the root itself.
            QDir().mkpath(QFileInfo(root + "/" + file).path());
            QFile out(root + "/" + file);
            out.open(QIODevice::WriteOnly);
            out.write("x\n");
        }
        QFile ignore(root + "/.gitignore");
        ignore.open(QIODevice::WriteOnly);
        ignore.write("*.log\n");
        // Closed by hand because this object lives until the function returns, and its buffered
        // rule has to be on disk before the scan. The files in the loop are closed at the end of
        // each round.
        ignore.close();
        QDir().mkpath(root + "/public");
        model.setRoot(root);
        // Scans the root set just above and waits for the result, so callers can check rows at
        // once.
        Testing::awaitTask(model.project()->updateProjectTree());
        return root;
    }

    // The displayed names in row order, so a comparison checks the sorting as well.
    static QStringList names(const ProjectFileListModel &rows)
    {
        QStringList result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result << rows.index(row).data().toString();
        return result;
    }
};

// The cases include extensions in capitals, which count like small ones, and names without an
// extension. The dot in "a.b/README" belongs to the folder and must not be taken for one.
TEST_F(ProjectFileListTest, IconsByExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"src/pages/index.astro", "a.square"}, {"a/b.TSX", "curlybraces"},     {"x.cjs", "curlybraces"},
        {"c.jsonc", "gearshape"},              {"d.yml", "gearshape"},         {"e.mdoc", "doc.richtext"},
        {"f.scss", "paintbrush"},              {"bild.PNG", "photo"},          {"favicon.ico", "photo"},
        {"font.woff2", "textformat"},          {"plan.pdf", "doc"},            {"notes.txt", "doc.plaintext"},
        {"README", "doc.plaintext"},           {"a.b/README", "doc.plaintext"}, {".gitignore", "doc.plaintext"},
    };
    for (const auto &[path, symbol] : cases)
        EXPECT_EQ(FileRow::icon(path), symbol) << path;
}

TEST_F(ProjectFileListTest, HeaderRowsAndTheEmptyFolder)
{
    auto model = makeModel();
    WindowViewState state;
    const QString root = makeSite(*model);
    ProjectFileList list(model.get(), &state);

    model->setSidebarSelection(SidebarItem::project(""));
    EXPECT_EQ(list.header()->title(), "meine-site");
    // Sorted without regard to case: "notizen.log" comes before "README", which a plain comparison
    // of characters would turn round. The folders src and public are not listed.
    EXPECT_EQ(names(*list.rows()), (QStringList{".gitignore", "astro.config.mjs", "notizen.log", "README"}));
    EXPECT_EQ(list.header()->count(), "4 Dateien");
    EXPECT_TRUE(list.emptyView()->isHidden());
    // An ignored file is dimmed, and still listed and selectable.
    const QModelIndex log = list.rows()->index(2);
    EXPECT_TRUE(log.data(RowRoles::Secondary).toBool());
    EXPECT_FALSE(list.rows()->index(1).data(RowRoles::Secondary).toBool());
    EXPECT_EQ(log.data(RowRoles::Symbol).toString(), "doc.plaintext");

    model->setSidebarSelection(SidebarItem::project("src"));
    EXPECT_EQ(list.header()->title(), "src");
    EXPECT_EQ(list.rows()->files().front().path, "src/env.d.ts");
    EXPECT_EQ(list.header()->count(), "1 Datei");

    model->setSidebarSelection(SidebarItem::project("public"));
    // The folder exists but is empty, so the empty view appears while the folder itself can still
    // be revealed.
    EXPECT_EQ(list.header()->count(), "0 Dateien");
    EXPECT_FALSE(list.emptyView()->isHidden());
    EXPECT_EQ(list.emptyView()->title(), "Keine Dateien");
    EXPECT_EQ(list.emptyView()->description(), "Unterordner stehen links. Mit + legst du hier eine Datei an.");
    EXPECT_TRUE(list.revealButton()->isEnabled());

    // "Neue Datei" asks for the sheet of the shown folder, once it exists.
    EXPECT_FALSE(list.newFileButton()->isEnabled());
    // The button depends on whether the sheet can be presented, and follows a change of that state
    // at once.
    state.setCanPresent(WindowViewState::Sheet::NewFile, true);
    EXPECT_TRUE(list.newFileButton()->isEnabled());
    // Moves from public to the top folder first, so the click must pass on the folder shown now:
    // the empty path.
    model->setSidebarSelection(SidebarItem::project(""));
    list.newFileButton()->click();
    EXPECT_EQ(state.newFileFolder(), "");

    // The blue dot: unpublished files of a Git site only.
    model->git()->setUnpublished({"README"});
    EXPECT_FALSE(list.rows()->index(3).data(RowRoles::Dot).toBool());
    model->setMode(SiteMode::Git);
    EXPECT_TRUE(list.rows()->index(3).data(RowRoles::Dot).toBool());
    EXPECT_EQ(list.rows()->index(3).data(Qt::ToolTipRole).toString(), "Geändert, noch nicht veröffentlicht");
    Q_UNUSED(root)
}

// Calls the same reveal button in several situations and compares the recorded paths, which are
// absolute although the model works with paths relative to the site.
TEST_F(ProjectFileListTest, RevealOpenAndSelect)
{
    RecordingWorkspace workspace;
    auto model = makeModel();
    WindowViewState state;
    const QString root = makeSite(*model);
    ProjectFileList list(model.get(), &state);

    // Header: the selected file, else the folder, for the top the site.
    model->setSidebarSelection(SidebarItem::project(""));
    list.revealButton()->click();
    model->setSidebarSelection(SidebarItem::project("src"));
    list.revealButton()->click();
    // Selecting in the view is enough to set the model's file and load its text, both checked
    // without waiting.
    list.list()->selectionModel()->setCurrentIndex(list.rows()->index(0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(model->selectedFile(), "src/env.d.ts");
    EXPECT_TRUE(model->fileText().startsWith("x"));
    list.revealButton()->click();
    EXPECT_EQ(workspace.revealed, (QList<QStringList>{{root}, {root + "/src"}, {root + "/src/env.d.ts"}}));

    // A folder gone from disk: nothing.
    model->setSelectedFile(std::nullopt);
    QDir(root + "/src").removeRecursively();
    list.revealButton()->click();
    // Still the three earlier calls: nothing was handed to the workspace for the missing folder.
    EXPECT_EQ(workspace.revealed.size(), 3);

    // Row menu: open in the default application, through the workspace.
    model->setSidebarSelection(SidebarItem::project(""));
    // The test owns the menu it gets and deletes it at the end. Row 3 is README again.
    std::unique_ptr<QMenu> menu(list.contextMenu(list.rows()->index(3)));
    QStringList items;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items << action->text();
    }
    EXPECT_EQ(items, (QStringList{"Im Dateimanager zeigen", "Mit Standard-App öffnen", "Umbenennen …",
                                  "In den Papierkorb legen …"}));
    // These positions count separators too, unlike the list of texts above; the first two items
    // have none before them.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(workspace.openedFiles, QStringList{root + "/README"});
    menu->actions().at(0)->trigger();
    EXPECT_EQ(workspace.revealed.last(), QStringList{root + "/README"});
}

} // namespace

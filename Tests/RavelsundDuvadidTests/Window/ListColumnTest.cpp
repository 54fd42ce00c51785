/*
 * Drives a whole ContentView over a copied site and checks how its columns work together through
 * the shared model. Choosing a row in the sidebar decides which list the column shows and what
 * that list holds. The sidebar's context menu starts a deletion, which is followed as far as the
 * question put to the dialog presenter. A recording presenter and workspace take the place of real
 * dialogs and of the real trash.
 */
#include "Window/ListColumn.h"

#include "Model/SiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Window/ContentView.h"
#include "Window/EntryListModel.h"
#include "Window/EntryListView.h"
#include "Window/ProjectFileList.h"
#include "Window/ProjectFileListModel.h"
#include "Window/SidebarModel.h"
#include "Window/SidebarView.h"

#include <QMenu>
#include <QTest>

using namespace Ravelsund;

namespace {

class ListColumnTest : public Testing::SiteFixture
{};

// Searches depth first by displayed text in column 0: a row is tested before its children, and an
// earlier branch before a later one. An invalid index means nothing matched.
QModelIndex find(const QAbstractItemModel &rows, const QString &text, const QModelIndex &parent = {})
{
    for (int row = 0; row < rows.rowCount(parent); ++row) {
        const QModelIndex index = rows.index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        if (const QModelIndex below = find(rows, text, index); below.isValid())
            return below;
    }
    return {};
}

// The window's columns over an open site: the sidebar picks the list, the
// list picks the entry or file, and the sidebar's delete item reaches the
// window's question.
TEST_F(ListColumnTest, TheWindowsColumnsFollowTheSidebar)
{
    // Both recorders are declared before the view, so they are destroyed after it.
    RecordingDialogPresenter presenter;
    RecordingWorkspace workspace;
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    ContentView view(model);
    auto *sidebar = view.findChild<SidebarView *>();
    auto *column = view.findChild<ListColumn *>();
    ASSERT_TRUE(sidebar && column);
    QCoreApplication::processEvents();

    sidebar->choose(find(*sidebar->rows(), "news"));
    EXPECT_EQ(column->currentWidget(), column->entryList());
    EXPECT_EQ(column->entryList()->rows()->rowCount(), 5);

    // The row named after the site stands for its top folder, whose project path is the empty
    // string.
    sidebar->choose(find(*sidebar->rows(), "verein"));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::project(""));
    EXPECT_EQ(column->currentWidget(), column->fileList());
    EXPECT_EQ(column->fileList()->rows()->rowOf("package.json"), 2);

    std::unique_ptr<QMenu> menu(sidebar->contextMenu(find(*sidebar->rows(), "src")));
    QAction *remove = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == "In den Papierkorb legen …")
            remove = action;
    }
    ASSERT_TRUE(remove && remove->isEnabled());
    remove->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.requests.isEmpty(); }, 5000));
    EXPECT_EQ(presenter.requests[0].title, "„src“ löschen?");
    // No answer was prepared for the question, so the deletion must end with the folder still on
    // disk and nothing trashed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.deletePath(); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(site + "/src"));
    EXPECT_TRUE(workspace.trashed.isEmpty());
}

} // namespace

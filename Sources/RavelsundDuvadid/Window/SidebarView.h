#pragma once

#include "Model/Lists/SidebarItem.h"

#include <QTreeView>

#include <QSet>
#include <optional>

class QMenu;

namespace Ravelsund {

class SidebarModel;
class SiteModel;
class WindowViewState;

// The first column of a site window: the collections with their folders and
// the project trash, and the project folder tree. The selected row is the
// model's sidebar selection; a click goes through the model's selection
// rule, so the row stays on the old selection while unsaved edits cannot be
// saved.
class SidebarView : public QTreeView
{
    Q_OBJECT
public:
    SidebarView(SiteModel *model, WindowViewState *state, QWidget *parent = nullptr);

    SidebarModel *rows() const { return m_rows; }
    // The context menu of a row, as a right click opens it (caller owns it).
    QMenu *contextMenu(const QModelIndex &index);
    // Selects a row the way a click does.
    void choose(const QModelIndex &index);

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void showModelSelection();
    void restoreRows();
    void installCollectionsButton();
    void requestSelection(const std::optional<SidebarItem> &item);
    void newEntryHere(const SidebarItem &item);

    SiteModel *m_model;
    WindowViewState *m_state;
    SidebarModel *m_rows;
    bool m_syncing = false;
    // Rows the user collapsed or expanded, kept across a change of rows.
    QSet<SidebarItem> m_expanded;
    QSet<SidebarItem> m_collapsed;
};

} // namespace Ravelsund

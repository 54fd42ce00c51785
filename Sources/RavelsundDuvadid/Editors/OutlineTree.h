#pragma once

#include "EntryDocuments/MenuOutline.h"
#include "EntryDocuments/TreeShape.h"

#include <QTreeView>

#include <functional>
#include <optional>

namespace Ravelsund {

class OutlineTreeModel;

// The rows of a menu tree: one per node with its label, link and a badge for
// its messages. Nodes move by dragging, by Alt+Umschalt with the arrow keys,
// through the context menu of a row; Entf or the Rücktaste removes the
// selected node. The outline never changes the tree itself: every change
// goes back through the configuration's callbacks, one turn of the event
// loop later, so the model changes after the outline's own event is over.
class OutlineTree : public QTreeView
{
    Q_OBJECT

public:
    struct Configuration
    {
        TreeShape shape;
        JSONValue::Object data;
        std::optional<IndexPath> selection;
        MenuOutline::Flags flagged;
        std::function<void(std::optional<IndexPath>)> onSelect;
        std::function<void(IndexPath path, IndexPath parent, int index)> onMove;
        std::function<void()> onDelete;
        // Tells what a step did ("Startseite: Nach oben"); the window has no
        // screen-reader announcement, so the status line carries it.
        std::function<void(const QString &)> onAnnounce;
    };

    explicit OutlineTree(QWidget *parent = nullptr);
    ~OutlineTree() override;

    // Brings rows and selection up to date. Rows are rebuilt (and every
    // level expanded again) only when the data or the flags changed.
    void update(Configuration configuration);
    const Configuration &configuration() const { return m_configuration; }

    // Carries out a step on a node; false (and nothing changes) when the
    // step is not possible there.
    bool step(const IndexPath &path, TreeShape::Step step);
    // The menu of steps for a row (the clicked one, else the selected one).
    QMenu *stepMenu(const QModelIndex &row);

    // The path of a row, and the row of a path (invalid when not shown).
    IndexPath pathOf(const QModelIndex &index) const;
    QModelIndex indexOf(const IndexPath &path) const;
    // How often the rows were rebuilt (for tests).
    int rebuildCount() const { return m_rebuilds; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void select(const std::optional<IndexPath> &path);
    void selectionDidChange();

    OutlineTreeModel *m_model;
    Configuration m_configuration;
    std::optional<QString> m_lastSignature;
    bool m_updatingSelection = false;
    int m_rebuilds = 0;
    QMenu *m_menu = nullptr;
};

} // namespace Ravelsund

/*
 * Displays the menu tree and turns drags, keys and menu choices into requests to its owner. The
 * owner calls update with a complete configuration; the rows are rebuilt if its signature differs,
 * and the selection is then matched to it. Moves and selection changes are reported through
 * callbacks on a later turn of the event loop, and the owner answers with another update. A flag
 * separates selection changes made by update from those made by the user, so the former are not
 * reported back.
 */
#include "Editors/OutlineTree.h"

#include "Editors/OutlineTreeModel.h"
#include "Editors/TreeCell.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace Ravelsund {

namespace {

// Runs work on the next turn of the event loop, unless the outline is gone.
template <class Work> void later(QObject *owner, Work work)
{
    // The owner is the timer's context object, so Qt drops the call if the owner is destroyed
    // first.
    QTimer::singleShot(0, owner, std::move(work));
}

} // namespace

OutlineTree::OutlineTree(QWidget *parent) : QTreeView(parent), m_model(new OutlineTreeModel(this))
{
    setObjectName(QStringLiteral("menuOutline"));
    setAccessibleName(tr("Menübaum"));
    setAccessibleDescription(tr("Ziehen oder Alt+Umschalt mit Pfeiltasten zum Sortieren und Umhängen"));
    setModel(m_model);
    setItemDelegate(new TreeCell(this));
    setHeaderHidden(true);
    // The view measures one row and uses its height for the rest, so the delegate must give rows
    // the same height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setFrameShape(QFrame::NoFrame);
    setIndentation(18);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The model calls this while the drop is still being handled. Path, parent and index are
    // copied, since the move runs after this call has returned.
    m_model->onDrop = [this](IndexPath path, IndexPath parent, int index) {
        later(this, [this, path, parent, index] {
            if (m_configuration.onMove)
                m_configuration.onMove(path, parent, index);
        });
    };
    // Must follow setModel, which gives the view a new selection model; an earlier connection
    // would listen to the wrong one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &OutlineTree::selectionDidChange);
}

OutlineTree::~OutlineTree() = default;

void OutlineTree::update(Configuration configuration)
{
    m_configuration = std::move(configuration);
    const QString signature = MenuOutline::signature(m_configuration.data, m_configuration.flagged);
    if (!m_lastSignature || *m_lastSignature != signature) {
        m_lastSignature = signature;
        // The model reset drops the selection and the expanded state. The flag keeps anything this
        // triggers from reaching onSelect as a user's choice.
        m_updatingSelection = true;
        m_model->rebuild(m_configuration.shape, m_configuration.data, m_configuration.flagged);
        expandAll();
        m_updatingSelection = false;
        ++m_rebuilds;
    }
    // Runs even without a rebuild, because the selection can change alone. It has to come after
    // the rebuild so that the path is resolved against the new rows.
    select(m_configuration.selection);
}

IndexPath OutlineTree::pathOf(const QModelIndex &index) const
{
    const auto *node = m_model->node(index);
    return node ? node->path : IndexPath{};
}

QModelIndex OutlineTree::indexOf(const IndexPath &path) const
{
    return m_model->indexOf(path);
}

void OutlineTree::select(const std::optional<IndexPath> &path)
{
    // A missing or empty path and a path without a row all give an invalid index, which means that
    // nothing should be selected.
    const QModelIndex row = path && !path->empty() ? m_model->indexOf(*path) : QModelIndex();
    const QModelIndexList selected = selectionModel()->selectedRows();
    const QModelIndex current = selected.isEmpty() ? QModelIndex() : selected.first();
    // Two invalid indexes also compare equal. Stopping here avoids scrolling the view when the
    // selection is already right.
    if (row == current)
        return;
    m_updatingSelection = true;
    if (!row.isValid()) {
        clearSelection();
    } else {
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(row);
    }
    m_updatingSelection = false;
}

void OutlineTree::selectionDidChange()
{
    if (m_updatingSelection)
        return;
    // The path is taken now, while the index is valid; by the time the callback runs the rows may
    // have been rebuilt.
    const QModelIndexList selected = selectionModel()->selectedRows();
    std::optional<IndexPath> path;
    if (!selected.isEmpty())
        path = pathOf(selected.first());
    later(this, [this, path] {
        if (m_configuration.onSelect)
            m_configuration.onSelect(path);
    });
}

bool OutlineTree::step(const IndexPath &path, TreeShape::Step step)
{
    // The target is worked out from the same shape and data the rows were built from. A true
    // result means that the move has been queued, not that it has happened.
    const auto target = m_configuration.shape.target(path, step, m_configuration.data);
    if (!target)
        return false;
    const QModelIndex row = m_model->indexOf(path);
    // Read before the move, since afterwards the old path may lead to another node or to none.
    const QString label = row.isValid() ? row.data(Qt::DisplayRole).toString() : QString();
    later(this, [this, path, target = *target, label, step] {
        if (m_configuration.onMove)
            m_configuration.onMove(path, target.parent, target.index);
        if (m_configuration.onAnnounce)
            m_configuration.onAnnounce(label + QStringLiteral(": ") + MenuOutline::stepTitle(step));
    });
    return true;
}

void OutlineTree::keyPressEvent(QKeyEvent *event)
{
    // Some platforms mark arrow keys as keypad keys, which would spoil the exact comparison with
    // Alt+Shift below.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (modifiers == (Qt::AltModifier | Qt::ShiftModifier)) {
        std::optional<TreeShape::Step> chosen;
        switch (event->key()) {
        case Qt::Key_Up:
            chosen = TreeShape::Step::Up;
            break;
        case Qt::Key_Down:
            chosen = TreeShape::Step::Down;
            break;
        case Qt::Key_Left:
            chosen = TreeShape::Step::Outdent;
            break;
        case Qt::Key_Right:
            chosen = TreeShape::Step::Indent;
            break;
        default:
            break;
        }
        if (chosen) {
            const QModelIndexList selected = selectionModel()->selectedRows();
            // Beeps when nothing is selected or the step is impossible. The event is accepted
            // either way, so the tree view does not also move the selection or fold a row.
            if (selected.isEmpty() || !step(pathOf(selected.first()), *chosen))
                QApplication::beep();
            event->accept();
            return;
        }
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        !selectionModel()->selectedRows().isEmpty()) {
        if (m_configuration.onDelete)
            m_configuration.onDelete();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QMenu *OutlineTree::stepMenu(const QModelIndex &row)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("outlineStepMenu"));
    }
    // One menu is reused; clearing it deletes the actions it owns, together with the paths they
    // captured for the previous row.
    m_menu->clear();
    const auto *node = m_model->node(row);
    if (!node)
        return m_menu;
    const IndexPath path = node->path;
    for (TreeShape::Step each : TreeShape::allSteps) {
        // QMenu shows the text after the tab in its shortcut column. It is only a label here: the
        // keys themselves are handled in keyPressEvent.
        QAction *action = m_menu->addAction(MenuOutline::stepTitle(each) + QLatin1Char('\t') + MenuOutline::stepKeys(each));
        action->setEnabled(m_configuration.shape.target(path, each, m_configuration.data).has_value());
        connect(action, &QAction::triggered, this, [this, path, each] { step(path, each); });
    }
    return m_menu;
}

void OutlineTree::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex row = indexAt(event->pos());
    if (!row.isValid()) {
        const QModelIndexList selected = selectionModel()->selectedRows();
        if (!selected.isEmpty())
            row = selected.first();
    }
    QMenu *menu = stepMenu(row);
    // A click on empty space with nothing selected leaves the menu without actions, and then none
    // is shown.
    if (!menu->isEmpty())
        menu->popup(event->globalPos());
    event->accept();
}

} // namespace Ravelsund

/*
 * Presents the nested menu data to the view as a tree of nodes that is thrown away and built anew
 * on each rebuild. Every node carries its path, its row and a pointer to its parent, so indexes
 * can be turned into paths and back. The model indexes hold raw pointers to these nodes and are
 * therefore good only until the next rebuild. Drags carry a path as text; a drop is checked
 * against the shape and the data and then handed to onDrop, leaving the nodes unchanged.
 */
#include "Editors/OutlineTreeModel.h"

#include <QCoreApplication>
#include <QMimeData>

namespace Ravelsund {

OutlineTreeModel::OutlineTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

OutlineTreeModel::~OutlineTreeModel() = default;

void OutlineTreeModel::rebuild(const TreeShape &shape, const JSONValue::Object &data, const MenuOutline::Flags &flags)
{
    beginResetModel();
    // Shape, data and flags are stored before build, which reads all three. The begin and end
    // calls around the change make views drop their old indexes before the nodes behind them are
    // gone.
    m_shape = shape;
    m_data = data;
    m_flags = flags;
    m_roots.clear();
    build(m_roots, nullptr, {});
    endResetModel();
}

void OutlineTreeModel::build(std::vector<std::unique_ptr<Node>> &into, Node *parent, const IndexPath &under)
{
    const JSONValue::Array children = m_shape.children(under, m_data);
    for (int i = 0; i < int(children.size()); ++i) {
        auto node = std::make_unique<Node>();
        node->path = under;
        // The path is the parent's path plus the position: under {1}, the third child gets {1, 2}.
        // The flags are looked up by this same path.
        node->path.push_back(i);
        node->label = MenuOutline::label(children[i]);
        node->detail = MenuOutline::detail(children[i]);
        if (const auto flag = m_flags.find(node->path); flag != m_flags.end())
            node->flag = flag->second;
        node->parent = parent;
        node->row = i;
        // Children keep a raw pointer to this node. It stays valid when the unique_ptr is moved
        // into the list, because the node itself does not move on the heap. The recursion ends
        // where the shape gives no children.
        build(node->children, node.get(), node->path);
        into.push_back(std::move(node));
    }
}

const OutlineTreeModel::Node *OutlineTreeModel::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<const Node *>(index.internalPointer()) : nullptr;
}

QModelIndex OutlineTreeModel::indexOf(const IndexPath &path) const
{
    const std::vector<std::unique_ptr<Node>> *list = &m_roots;
    const Node *found = nullptr;
    // Goes down one level per number: {1, 0} takes the second root and then its first child. A
    // number out of range ends the search with an invalid index, as does an empty path, which
    // stands for the root.
    for (int index : path) {
        if (index < 0 || index >= int(list->size()))
            return {};
        found = (*list)[index].get();
        list = &found->children;
    }
    if (!found)
        return {};
    return createIndex(found->row, 0, const_cast<Node *>(found));
}

QModelIndex OutlineTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const auto &list = parent.isValid() ? node(parent)->children : m_roots;
    if (column != 0 || row < 0 || row >= int(list.size()))
        return {};
    // The node's address travels in the index, and node() reads it back from there.
    return createIndex(row, 0, list[row].get());
}

QModelIndex OutlineTreeModel::parent(const QModelIndex &child) const
{
    const Node *item = node(child);
    if (!item || !item->parent)
        return {};
    // The stored row spares a search among the parent's siblings. Top-level nodes have no parent
    // node and give an invalid index above.
    return createIndex(item->parent->row, 0, item->parent);
}

int OutlineTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children. The invalid root index has column -1 and
    // passes this check.
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? node(parent)->children.size() : m_roots.size());
}

int OutlineTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant OutlineTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *item = node(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->label;
    case DetailRole:
        return item->detail;
    case FlagRole:
        // Three states: true for an error, false for a hint, and an invalid QVariant for a node
        // without messages.
        return item->flag ? QVariant(*item->flag) : QVariant();
    case Qt::AccessibleTextRole: {
        QStringList parts;
        // Empty parts are left out so that no stray comma is read aloud. A node "Start" with
        // detail "/start" and an error gives "Start, /start, Fehler".
        for (const QString &part : {item->label, item->detail})
            if (!part.isEmpty())
                parts << part;
        if (item->flag)
            parts << (*item->flag ? QCoreApplication::translate("OutlineTree", "Fehler")
                                  : QCoreApplication::translate("OutlineTree", "Hinweis"));
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

Qt::ItemFlags OutlineTreeModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the root; allowing drops there lets a node be moved to the top
    // level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions OutlineTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions OutlineTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList OutlineTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(MenuOutline::dragType)};
}

QMimeData *OutlineTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !node(indexes.first()))
        return nullptr;
    auto *data = new QMimeData;
    // Only the first index is carried, which suits the view's single selection. The path is sent
    // instead of a pointer, so the drag does not depend on a node staying alive.
    data->setData(QString::fromLatin1(MenuOutline::dragType), MenuOutline::dragText(node(indexes.first())->path).toUtf8());
    return data;
}

std::optional<TreeShape::Target> OutlineTreeModel::target(const QMimeData *data, int row, const QModelIndex &parent,
                                                          IndexPath *dragged) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(MenuOutline::dragType)))
        return std::nullopt;
    const auto path =
        MenuOutline::draggedPath(QString::fromUtf8(data->data(QString::fromLatin1(MenuOutline::dragType))));
    if (!path)
        return std::nullopt;
    // Filled in before the target is known, so callers may use it only if the function returns a
    // target.
    if (dragged)
        *dragged = *path;
    const Node *item = node(parent);
    // Qt passes row -1 for a drop directly on an item, and an invalid parent for the top level,
    // which becomes the empty path here.
    return MenuOutline::dropTarget(m_shape, m_data, *path, item ? item->path : IndexPath{}, row);
}

bool OutlineTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                       const QModelIndex &parent) const
{
    // Uses the same target calculation as dropMimeData, so what is offered during the drag agrees
    // with what the drop accepts.
    return action == Qt::MoveAction && target(data, row, parent, nullptr).has_value();
}

bool OutlineTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                    const QModelIndex &parent)
{
    if (action != Qt::MoveAction)
        return false;
    IndexPath dragged;
    const auto found = target(data, row, parent, &dragged);
    if (!found)
        return false;
    // The nodes stay as they are; the new order appears when the owner has changed the data and
    // rebuild runs.
    if (onDrop)
        onDrop(dragged, found->parent, found->index);
    return true;
}

} // namespace Ravelsund

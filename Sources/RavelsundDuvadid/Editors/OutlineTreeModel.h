#pragma once

#include "EntryDocuments/MenuOutline.h"
#include "EntryDocuments/TreeShape.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

// The item model behind the menu outline: the nodes of a tree as rows, the
// private drag type for moving them, and drops judged by the tree's shape.
class OutlineTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { DetailRole = Qt::UserRole + 1, FlagRole, PathRole };

    struct Node
    {
        IndexPath path;
        QString label;
        QString detail;
        std::optional<bool> flag;
        Node *parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };

    explicit OutlineTreeModel(QObject *parent = nullptr);
    ~OutlineTreeModel() override;

    // Builds every row anew from the data.
    void rebuild(const TreeShape &shape, const JSONValue::Object &data, const MenuOutline::Flags &flags);
    // Called with the dragged path, the new parent and the index of an
    // accepted drop.
    std::function<void(IndexPath, IndexPath, int)> onDrop;

    const Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const IndexPath &path) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    std::optional<TreeShape::Target> target(const QMimeData *data, int row, const QModelIndex &parent,
                                            IndexPath *dragged) const;
    void build(std::vector<std::unique_ptr<Node>> &into, Node *parent, const IndexPath &under);

    TreeShape m_shape;
    JSONValue::Object m_data;
    MenuOutline::Flags m_flags;
    std::vector<std::unique_ptr<Node>> m_roots;
};

} // namespace Ravelsund

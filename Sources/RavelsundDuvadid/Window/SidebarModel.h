#pragma once

#include "Model/Lists/CollectionOverview.h"
#include "Model/Lists/SidebarItem.h"

#include <QAbstractItemModel>

#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class SiteModel;
struct SidebarNode;

// The rows of the sidebar over the window's model: the section "Inhalte"
// with the page tree's row, the collections, their folders and the project trash (Git mode
// only), the section "Collections" with one overview row per collection,
// and the section "Projekt" with the project folder tree. Follows the
// model's signals; a change that keeps the rows updates them in place,
// another shape of tree resets the rows.
class SidebarModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit SidebarModel(SiteModel *model, QObject *parent = nullptr);
    ~SidebarModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The selection a row stands for; nothing for section headers.
    std::optional<SidebarItem> item(const QModelIndex &index) const;
    // The row of a selection; invalid when no row has it.
    QModelIndex indexOf(const SidebarItem &item) const;
    // The header row of the "Collections" section; invalid without a site.
    QModelIndex collectionsSection() const;
    // The help text of a collection's overview row: where its entries come
    // from and which route files load it.
    static QString collectionHelp(const std::optional<CollectionOverview> &overview);
    // The symbol of a collection's overview row, by its heaviest note.
    static QString collectionSymbol(const std::optional<CollectionOverview> &overview);

    // Whether the row is a locked collection.
    bool isLocked(const QModelIndex &index) const;

    // Reads the model again now (also done on its signals, once per turn of
    // the event loop).
    void refresh();

signals:
    // The rows were replaced: expansion and selection need restoring.
    void rowsReplaced();

private:
    struct Row;
    void scheduleRefresh();
    std::unique_ptr<Row> build() const;
    void addNode(Row &parent, const SidebarNode &node, bool content) const;
    Row *rowOf(const QModelIndex &index) const;

    SiteModel *m_model;
    std::unique_ptr<Row> m_root;
    bool m_refreshQueued = false;
};

} // namespace Ravelsund

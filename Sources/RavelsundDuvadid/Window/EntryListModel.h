#pragma once

#include "Model/Lists/EntryRef.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace Ravelsund {

class SiteModel;

// The rows of the entry list: the entries the model lists for the sidebar
// selection and the search text, in the model's order. Reads only the
// model's lists (never a file); the same entries update in place.
class EntryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit EntryListModel(SiteModel *model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    // The entries of the selected collection or folder (or the trash).
    qsizetype visibleCount() const { return m_visibleCount; }
    const std::vector<EntryRef> &listed() const { return m_listed; }
    // The row of an entry id; -1 when it is not listed.
    int rowOf(const QString &id) const;

    // Reads the model's lists again.
    void refresh();

signals:
    // Rows or counts changed.
    void listChanged();

private:
    // Lists the entries for the search text from the visible ones.
    void list();

    SiteModel *m_model;
    QString m_search;
    // The selected folder's entries: they change with the model's lists and
    // the selection, not with the search text, so typing reuses them.
    std::vector<EntryRef> m_visible;
    qsizetype m_visibleCount = 0;
    std::vector<EntryRef> m_listed;
};

} // namespace Ravelsund

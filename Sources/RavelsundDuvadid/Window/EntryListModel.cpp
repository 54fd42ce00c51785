#include "Window/EntryListModel.h"

#include "Model/SiteModel.h"
#include "Model/Lists/EntryListSearch.h"
#include "Window/RowRoles.h"

namespace Ravelsund {

EntryListModel::EntryListModel(SiteModel *model, QObject *parent) : QAbstractListModel(parent), m_model(model)
{
    for (auto signal : {&SiteModel::entriesChanged, &SiteModel::sidebarSelectionChanged, &SiteModel::sourcesChanged,
                        &SiteModel::modeChanged})
        connect(m_model, signal, this, &EntryListModel::refresh);
    refresh();
}

void EntryListModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    list();
}

void EntryListModel::refresh()
{
    m_visible = m_model->visibleEntries();
    m_visibleCount = qsizetype(m_visible.size());
    list();
}

void EntryListModel::list()
{
    std::vector<EntryRef> listed = m_model->search()->listedEntries(m_search, m_visible);

    const bool sameRows = listed.size() == m_listed.size() &&
                          std::equal(listed.begin(), listed.end(), m_listed.begin(),
                                     [](const EntryRef &a, const EntryRef &b) { return a.id() == b.id(); });
    if (sameRows) {
        for (size_t i = 0; i < listed.size(); ++i) {
            if (listed[i] == m_listed[i])
                continue;
            m_listed[i] = std::move(listed[i]);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        beginResetModel();
        m_listed = std::move(listed);
        endResetModel();
    }
    emit listChanged();
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_listed.size());
}

int EntryListModel::rowOf(const QString &id) const
{
    for (size_t i = 0; i < m_listed.size(); ++i) {
        if (m_listed[i].id() == id)
            return int(i);
    }
    return -1;
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_listed.size()))
        return {};
    const EntryRef &entry = m_listed[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.title;
    case RowRoles::Subtitle:
        // Trashed entries show where they were in the site.
        return entry.collection == SiteModel::trashCollection() ? entry.relativePath
                                                                : m_model->pathInCollection(entry);
    case RowRoles::Badge:
        return entry.changed ? QStringLiteral("pencil.circle.fill") : QString();
    case Qt::ToolTipRole:
        if (!entry.changed)
            return {};
        return m_model->mode() == SiteMode::Git ? tr("Noch nicht veröffentlicht") : tr("Geändert");
    default:
        return {};
    }
}

} // namespace Ravelsund

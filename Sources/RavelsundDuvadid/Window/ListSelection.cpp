#include "Window/ListSelection.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace Ravelsund {

ListSelection::ListSelection(QAbstractItemView *list, Binding binding)
    : QObject(list), m_list(list), m_binding(std::move(binding))
{
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListSelection::rowSelected);
    connect(m_list, &QAbstractItemView::clicked, this, &ListSelection::rowClicked);
}

bool ListSelection::ownRequestWaits() const
{
    return m_chosenRequest != 0 && m_chosenRequest == m_binding.latestRequest() && m_binding.pending();
}

void ListSelection::showModelSelection()
{
    const bool own = ownRequestWaits();
    if (!m_binding.pending()) {
        m_chosen.reset();
        m_chosenRequest = 0;
    }
    m_showing = true;
    const std::optional<QString> selected = own ? m_chosen : m_binding.selected();
    const int row = selected ? m_binding.rowOf(*selected) : -1;
    const QModelIndex index = row >= 0 ? m_list->model()->index(row, 0) : QModelIndex();
    if (index.isValid()) {
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    } else {
        m_list->selectionModel()->clearSelection();
    }
    m_showing = false;
}

void ListSelection::rowSelected()
{
    if (m_showing)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    const std::optional<QString> id =
        rows.isEmpty() ? std::nullopt : std::optional<QString>(m_binding.idOfRow(rows.first().row()));
    if (id == m_binding.selected() && !m_binding.pending())
        return;
    request(id);
}

void ListSelection::rowClicked(const QModelIndex &index)
{
    // A click on the row already shown changes no selection; while a
    // request of someone else is the latest, it asks for the row again.
    if (!index.isValid() || !m_binding.pending() || !m_list->selectionModel()->isSelected(index))
        return;
    const QString id = m_binding.idOfRow(index.row());
    if (ownRequestWaits() && m_chosen == id)
        return;
    request(id);
}

void ListSelection::request(const std::optional<QString> &id)
{
    m_binding.select(id);
    if (m_binding.pending()) {
        m_chosen = id;
        m_chosenRequest = m_binding.latestRequest();
    } else {
        showModelSelection();
    }
}

} // namespace Ravelsund

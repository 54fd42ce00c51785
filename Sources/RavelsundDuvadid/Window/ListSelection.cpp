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

void ListSelection::showModelSelection()
{
    if (!m_binding.pending())
        m_chosen.reset();
    m_showing = true;
    const std::optional<QString> selected = m_chosen ? *m_chosen : m_binding.selected();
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
    // selection waits, it asks for the row again all the same (another part
    // of the window may have asked for something else meanwhile).
    if (!index.isValid() || !m_binding.pending() || !m_list->selectionModel()->isSelected(index))
        return;
    request(m_binding.idOfRow(index.row()));
}

void ListSelection::request(const std::optional<QString> &id)
{
    m_binding.select(id);
    if (m_binding.pending())
        m_chosen = id;
    else
        showModelSelection();
}

} // namespace Ravelsund

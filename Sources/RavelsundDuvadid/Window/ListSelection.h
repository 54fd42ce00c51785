#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace Ravelsund {

// Shows the model's selection in a list: the row selected and scrolled to,
// or no selection when the row is not listed (an invalid index).
inline void showSelectedRow(QAbstractItemView *list, const QModelIndex &row)
{
    if (row.isValid()) {
        list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        list->scrollTo(row);
    } else {
        list->selectionModel()->clearSelection();
    }
}

} // namespace Ravelsund

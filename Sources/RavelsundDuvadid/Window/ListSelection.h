#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class QModelIndex;

namespace Ravelsund {

// Keeps a list's selected row and one selection of the model in step. The
// row the user selects is handed to `select` by its id (nothing when no row
// is selected) unless the model has it already; the list then shows what the
// model chose, as after every change of the model's selection: the row
// selected and scrolled to, or no selection when the row is not listed.
// While a selection waits, the list shows the row last chosen in it instead,
// also when its rows are listed anew (a search typed or cleared meanwhile),
// and a click on the row shown asks for it again, so that it wins over any
// request made after the one that chose it: the last click decides.
class ListSelection : public QObject
{
public:
    struct Binding
    {
        // The model's selection.
        std::function<std::optional<QString>()> selected;
        // Asks the model to select (through its selection rule).
        std::function<void(const std::optional<QString> &id)> select;
        // The id of a row, and the row of an id (-1 when it is not listed).
        std::function<QString(int row)> idOfRow;
        std::function<int(const QString &id)> rowOf;
        // A selection asked for still waits (for the save of the document
        // shown); the list then keeps showing the row last chosen, and
        // choosing the model's own row again is a request of its own.
        std::function<bool()> pending = [] { return false; };
    };

    // Lives as long as the list.
    ListSelection(QAbstractItemView *list, Binding binding);

    // Shows the model's selection in the list, without handing it back.
    void showModelSelection();

private:
    void rowSelected();
    void rowClicked(const QModelIndex &index);
    void request(const std::optional<QString> &id);

    QAbstractItemView *m_list;
    Binding m_binding;
    bool m_showing = false;
    // The row last chosen while a selection waits (nothing: no row); unset
    // when none was chosen since the model's selection was last shown.
    std::optional<std::optional<QString>> m_chosen;
};

} // namespace Ravelsund

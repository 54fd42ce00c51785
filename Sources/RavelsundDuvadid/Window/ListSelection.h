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
// While the list's own request is the latest one and still waits, the list
// shows the row last chosen instead, also when its rows are listed anew (a
// search typed or cleared meanwhile), and a click on the row shown is a
// request of its own whenever another request came after it: the last click
// decides.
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
        // The number of the model's latest selection request, of any list.
        std::function<quint64()> latestRequest = [] { return quint64(0); };
    };

    // Lives as long as the list.
    ListSelection(QAbstractItemView *list, Binding binding);

    // Shows the model's selection in the list, without handing it back.
    void showModelSelection();

private:
    void rowSelected();
    void rowClicked(const QModelIndex &index);
    void request(const std::optional<QString> &id);
    // This list's request is the latest and still waits.
    bool ownRequestWaits() const;

    QAbstractItemView *m_list;
    Binding m_binding;
    bool m_showing = false;
    // The row last chosen, while its request waits, and that request's number.
    std::optional<QString> m_chosen;
    quint64 m_chosenRequest = 0;
};

} // namespace Ravelsund

#pragma once

#include "Editors/CardStack.h"

#include <vector>

class QLabel;
class QToolButton;

namespace Ravelsund {

class FieldRow;

// The elements of a list value, each in a card titled "Nr. 2 · Impressum"
// with buttons to move it up or down and to remove it; the add button
// appends the empty value of the element kind. Every change writes the
// whole array.
class ListEditor : public CardStack
{
    Q_OBJECT

public:
    ListEditor(const QString &label, FieldKind inner, ValueBinding value, FieldEnvironment environment,
               QWidget *parent = nullptr);

    void refresh() override;

    static JSONValue empty(const FieldKind &kind) { return FieldValues::emptyValue(kind); }
    void add() override;
    void move(std::size_t index, int offset);
    void remove(std::size_t index);

private:
    struct Item
    {
        QFrame *frame;
        QLabel *title;
        QToolButton *up;
        QToolButton *down;
        NestedEditor *object; // elements of an object kind
        FieldRow *row;        // every other element
    };

    JSONValue::Array items() const;
    void rebuild(const JSONValue::Array &items);

    std::vector<Item> m_items;
};

} // namespace Ravelsund

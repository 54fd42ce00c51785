#pragma once

#include "Editors/FieldEnvironment.h"
#include "Editors/NestedEditor.h"
#include "Editors/ValueBinding.h"
#include "ProjectModel/Field.h"

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace Ravelsund {

// What the list and dictionary editors share: a header with the field's
// label and an add button, "leer" while there is nothing, and one card per
// element or entry, each a framed box with a header line (title or key,
// then its buttons) over what edits its value.
class CardStack : public NestedEditor
{
    Q_OBJECT

public:
    // Appends an element or entry (the add button).
    virtual void add() = 0;

protected:
    // addHelp is the add button's tooltip, addName its accessible name.
    CardStack(const QString &label, const QString &addHelp, const QString &addName, FieldKind inner,
              ValueBinding value, FieldEnvironment environment, QWidget *parent);

    struct Card
    {
        QFrame *frame = nullptr;
        QVBoxLayout *body = nullptr;
        QHBoxLayout *header = nullptr;
    };
    // A new, empty card at the end.
    Card addCard();
    // Shows "leer" or hides it.
    void showEmpty(bool empty);
    // Scrolls the enclosing scroll area to a card and puts the keyboard
    // focus into its first input, so that typing goes there.
    void reveal(QWidget *card);
    static QToolButton *iconButton(const QString &symbol, const QString &text, QWidget *parent);
    // The row of an element's or entry's value: "Wert", the inner kind,
    // required.
    Field valueField() const;

    FieldKind m_inner;
    ValueBinding m_value;
    FieldEnvironment m_environment;

private:
    QVBoxLayout *m_cards = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace Ravelsund

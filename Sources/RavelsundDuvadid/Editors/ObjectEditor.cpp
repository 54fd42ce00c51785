/*
 * Lays out one row per member of an object value and passes refreshes on to them. It keeps no copy
 * of the value: each row gets a binding derived from the object's binding, so reads and edits go
 * through the parent value.
 */
#include "Editors/ObjectEditor.h"

#include "Editors/CardFrame.h"
#include "Editors/FieldRow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ravelsund {

ObjectEditor::ObjectEditor(const QString &label, const std::vector<Field> &fields, ValueBinding value,
                           FieldEnvironment environment, QWidget *parent)
    : NestedEditor(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // An empty label means no title and, below, a plain widget without margins in place of the
    // card.
    if (!label.isEmpty()) {
        QLabel *title = titleLabel(label, this);
        title->setObjectName(QStringLiteral("fieldLabel"));
        layout->addWidget(title);
    }
    // A titled object gets its own card; the members of a list element sit
    // directly in the element's card (no frame inside a frame).
    QWidget *card = label.isEmpty() ? new QWidget(this) : new CardFrame(this);
    auto *cardLayout = new QVBoxLayout(card);
    if (label.isEmpty())
        cardLayout->setContentsMargins(0, 0, 0, 0);
    else
        cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->setSpacing(8);
    for (const Field &field : fields) {
        // The row is a child of the card, which owns it; m_rows only points to it for refresh.
        auto *row = new FieldRow(field, value.member(field.name), environment, card);
        cardLayout->addWidget(row);
        m_rows.push_back(row);
    }
    // Without fields the card would be blank, so a short note fills it.
    if (fields.empty()) {
        auto *empty = new QLabel(tr("leer"), card);
        cardLayout->addWidget(empty);
    }
    layout->addWidget(card);
}

void ObjectEditor::refresh()
{
    // The set of rows is fixed at construction; a different field list needs a new editor.
    for (FieldRow *row : m_rows)
        row->refresh();
}

QLabel *ObjectEditor::titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    return label;
}

} // namespace Ravelsund

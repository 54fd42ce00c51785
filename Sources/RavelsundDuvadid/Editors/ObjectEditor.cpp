#include "Editors/ObjectEditor.h"

#include "App/SemanticColor.h"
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
    if (!label.isEmpty()) {
        QLabel *title = titleLabel(label, this);
        title->setObjectName(QStringLiteral("fieldLabel"));
        layout->addWidget(title);
    }
    auto *card = new QFrame(this);
    styleAsCard(card);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->setSpacing(8);
    for (const Field &field : fields) {
        auto *row = new FieldRow(field, value.member(field.name), environment, card);
        cardLayout->addWidget(row);
        m_rows.push_back(row);
    }
    if (fields.empty()) {
        auto *empty = new QLabel(tr("leer"), card);
        cardLayout->addWidget(empty);
    }
    layout->addWidget(card);
}

void ObjectEditor::refresh()
{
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

void ObjectEditor::styleAsCard(QFrame *frame)
{
    frame->setObjectName(QStringLiteral("card"));
    const QPalette palette = frame->palette();
    // (the separator is translucent: rgba keeps its alpha, which name() drops)
    const QColor border = SemanticColors::color(SemanticColor::separator, palette);
    frame->setStyleSheet(
        QStringLiteral("QFrame#card { background: %1; border: 1px solid rgba(%2, %3, %4, %5); border-radius: 8px; }")
            .arg(SemanticColors::color(SemanticColor::cardBackground, palette).name())
            .arg(border.red())
            .arg(border.green())
            .arg(border.blue())
            .arg(border.alpha()));
}

} // namespace Ravelsund

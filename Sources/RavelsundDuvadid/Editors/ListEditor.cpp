#include "Editors/ListEditor.h"

#include "Editors/FieldRow.h"
#include "Editors/ObjectEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

ListEditor::ListEditor(const QString &label, FieldKind inner, ValueBinding value, FieldEnvironment environment,
                       QWidget *parent)
    : CardStack(label, tr("Element am Ende hinzufügen"), tr("Element zu %1 hinzufügen").arg(label), std::move(inner),
                std::move(value), std::move(environment), parent)
{
    refresh();
}

JSONValue::Array ListEditor::items() const
{
    const auto value = m_value.get();
    if (value && value->isArray())
        return *value->arrayValue();
    return {};
}

void ListEditor::add()
{
    JSONValue::Array array = items();
    array.push_back(empty(m_inner));
    const std::size_t count = array.size();
    m_value.set(JSONValue(std::move(array)));
    // The new card is the last; once it is there (the form may refresh
    // after this), it comes into view with the focus in it.
    QTimer::singleShot(0, this, [this, count] {
        if (m_items.size() == count)
            reveal(m_items.back().frame);
    });
}

void ListEditor::move(std::size_t index, int offset)
{
    JSONValue::Array array = items();
    const auto target = qint64(index) + offset;
    if (index >= array.size() || target < 0 || target >= qint64(array.size()))
        return;
    std::swap(array[index], array[std::size_t(target)]);
    m_value.set(JSONValue(std::move(array)));
}

void ListEditor::remove(std::size_t index)
{
    JSONValue::Array array = items();
    if (index >= array.size())
        return;
    array.erase(array.begin() + qint64(index));
    m_value.set(JSONValue(std::move(array)));
}

void ListEditor::rebuild(const JSONValue::Array &array)
{
    // Cards are kept by position: only the surplus is removed and only the
    // missing ones are made, so the cards being typed into stay.
    while (m_items.size() > array.size()) {
        discard(m_items.back().frame);
        m_items.pop_back();
    }
    const JSONValue emptyElement = empty(m_inner);
    while (m_items.size() < array.size()) {
        const std::size_t index = m_items.size();
        const Card card = addCard();
        Item item{card.frame, ObjectEditor::titleLabel(QString(), card.frame), nullptr, nullptr, nullptr, nullptr};
        item.title->setObjectName(QStringLiteral("itemTitle"));
        card.header->addWidget(item.title, 1);
        item.up = iconButton(QStringLiteral("chevron.up"), tr("Nach oben"), card.frame);
        item.down = iconButton(QStringLiteral("chevron.down"), tr("Nach unten"), card.frame);
        QToolButton *removeButton = iconButton(QStringLiteral("minus.circle"), tr("Entfernen"), card.frame);
        connect(item.up, &QToolButton::clicked, this, [this, index] { move(index, -1); });
        connect(item.down, &QToolButton::clicked, this, [this, index] { move(index, +1); });
        connect(removeButton, &QToolButton::clicked, this, [this, index] { remove(index); });
        card.header->addWidget(item.up);
        card.header->addWidget(item.down);
        card.header->addWidget(removeButton);
        const ValueBinding element = m_value.element(index, emptyElement);
        if (m_inner.tag() == FieldKind::Tag::Object) {
            item.object = new ObjectEditor(QString(), m_inner.fields(), element, m_environment, card.frame);
            card.body->addWidget(item.object);
        } else {
            item.row = new FieldRow(valueField(), element, m_environment, card.frame);
            card.body->addWidget(item.row);
        }
        m_items.push_back(item);
    }
}

void ListEditor::refresh()
{
    const JSONValue::Array array = items();
    rebuild(array);
    showEmpty(array.empty());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        const QString title = FieldValues::itemTitle(array, i);
        item.title->setText(title);
        item.frame->setAccessibleName(tr("%1, Element %2 von %3").arg(title).arg(i + 1).arg(array.size()));
        item.up->setEnabled(i > 0);
        item.down->setEnabled(i + 1 < array.size());
        if (item.object)
            item.object->refresh();
        else
            item.row->refresh();
    }
}

} // namespace Ravelsund

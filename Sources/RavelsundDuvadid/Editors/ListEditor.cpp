#include "Editors/ListEditor.h"

#include "App/SymbolIcon.h"
#include "Editors/FieldRow.h"
#include "Editors/ObjectEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

QToolButton *iconButton(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, button));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

} // namespace

ListEditor::ListEditor(const QString &label, FieldKind inner, ValueBinding value, FieldEnvironment environment,
                       QWidget *parent)
    : NestedEditor(parent), m_label(label), m_inner(std::move(inner)), m_value(std::move(value)),
      m_environment(std::move(environment))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    auto *title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("fieldLabel"));
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    auto *addButton = iconButton(QStringLiteral("plus"), tr("Element am Ende hinzufügen"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setAccessibleName(tr("Element zu %1 hinzufügen").arg(label));
    connect(addButton, &QToolButton::clicked, this, &ListEditor::add);
    header->addWidget(addButton);
    layout->addLayout(header);
    m_empty = new QLabel(tr("leer"), this);
    QPalette palette = m_empty->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    m_empty->setPalette(palette);
    layout->addWidget(m_empty);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    layout->addLayout(m_cards);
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
    m_value.set(JSONValue(std::move(array)));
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
    while (m_cardList.size() > array.size()) {
        delete m_cardList.back().frame;
        m_cardList.pop_back();
    }
    const JSONValue emptyElement = empty(m_inner);
    while (m_cardList.size() < array.size()) {
        const std::size_t index = m_cardList.size();
        Card card{};
        card.frame = new QFrame(this);
        ObjectEditor::styleAsCard(card.frame);
        auto *cardLayout = new QVBoxLayout(card.frame);
        cardLayout->setContentsMargins(10, 10, 10, 10);
        cardLayout->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->setSpacing(4);
        card.title = new QLabel(card.frame);
        card.title->setObjectName(QStringLiteral("itemTitle"));
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        card.title->setFont(bold);
        header->addWidget(card.title, 1);
        card.up = iconButton(QStringLiteral("chevron.up"), tr("Nach oben"), card.frame);
        card.down = iconButton(QStringLiteral("chevron.down"), tr("Nach unten"), card.frame);
        auto *removeButton = iconButton(QStringLiteral("minus.circle"), tr("Entfernen"), card.frame);
        connect(card.up, &QToolButton::clicked, this, [this, index] { move(index, -1); });
        connect(card.down, &QToolButton::clicked, this, [this, index] { move(index, +1); });
        connect(removeButton, &QToolButton::clicked, this, [this, index] { remove(index); });
        header->addWidget(card.up);
        header->addWidget(card.down);
        header->addWidget(removeButton);
        cardLayout->addLayout(header);
        const ValueBinding element = m_value.element(index, emptyElement);
        if (m_inner.tag() == FieldKind::Tag::Object) {
            card.object = new ObjectEditor(QString(), m_inner.fields(), element, m_environment, card.frame);
            cardLayout->addWidget(card.object);
        } else {
            Field valueField(tr("Wert"), m_inner, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             false);
            card.row = new FieldRow(valueField, element, m_environment, card.frame);
            cardLayout->addWidget(card.row);
        }
        m_cards->addWidget(card.frame);
        m_cardList.push_back(card);
    }
}

void ListEditor::refresh()
{
    const JSONValue::Array array = items();
    rebuild(array);
    m_empty->setVisible(array.empty());
    for (std::size_t i = 0; i < m_cardList.size(); ++i) {
        Card &card = m_cardList[i];
        const QString title = FieldValues::itemTitle(array, i);
        card.title->setText(title);
        card.frame->setAccessibleName(tr("%1, Element %2 von %3").arg(title).arg(i + 1).arg(array.size()));
        card.up->setEnabled(i > 0);
        card.down->setEnabled(i + 1 < array.size());
        if (card.object)
            card.object->refresh();
        else
            card.row->refresh();
    }
}

} // namespace Ravelsund

#include "Editors/DictionaryEditor.h"

#include "App/SymbolIcon.h"
#include "Editors/FieldRow.h"
#include "Editors/KeyField.h"
#include "Editors/ObjectEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

DictionaryEditor::DictionaryEditor(const QString &label, FieldKind inner, ValueBinding value,
                                   FieldEnvironment environment, QWidget *parent)
    : NestedEditor(parent), m_inner(std::move(inner)), m_value(std::move(value)),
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
    auto *addButton = new QToolButton(this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setAutoRaise(true);
    addButton->setIcon(SymbolIcon::icon(QStringLiteral("plus"), addButton));
    addButton->setToolTip(tr("Neuen Schlüssel hinzufügen"));
    addButton->setAccessibleName(tr("Schlüssel zu %1 hinzufügen").arg(label));
    connect(addButton, &QToolButton::clicked, this, &DictionaryEditor::add);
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

JSONValue::Object DictionaryEditor::entries() const
{
    const auto value = m_value.get();
    if (value && value->isObject())
        return *value->objectValue();
    return {};
}

void DictionaryEditor::add()
{
    JSONValue::Object object = entries();
    QSet<QString> taken;
    for (const auto &[key, member] : object)
        taken.insert(key);
    object[FieldValues::newKey(taken)] = FieldValues::emptyValue(m_inner);
    m_value.set(JSONValue(std::move(object)));
}

void DictionaryEditor::remove(const QString &key)
{
    JSONValue::Object object = entries();
    if (object.erase(key) == 0)
        return;
    m_value.set(JSONValue(std::move(object)));
}

void DictionaryEditor::rename(const QString &key, const QString &newKey)
{
    JSONValue::Object object = entries();
    const QString trimmed = newKey.trimmed();
    if (trimmed.isEmpty() || trimmed == key || object.count(trimmed) || !object.count(key))
        return;
    JSONValue member = object[key];
    object.erase(key);
    object[trimmed] = std::move(member);
    m_value.set(JSONValue(std::move(object)));
}

void DictionaryEditor::refresh()
{
    const JSONValue::Object object = entries();
    QStringList keys;
    QSet<QString> taken;
    for (const auto &[key, member] : object) {
        keys.append(key);
        taken.insert(key);
    }
    QStringList shown;
    for (const Card &card : m_cardList)
        shown.append(card.key);
    if (shown != keys) {
        for (const Card &card : m_cardList)
            delete card.frame;
        m_cardList.clear();
        for (const QString &key : keys) {
            Card card{key, new QFrame(this), nullptr, nullptr};
            ObjectEditor::styleAsCard(card.frame);
            card.frame->setAccessibleName(key);
            auto *cardLayout = new QVBoxLayout(card.frame);
            cardLayout->setContentsMargins(10, 10, 10, 10);
            cardLayout->setSpacing(8);
            auto *header = new QHBoxLayout;
            header->setSpacing(4);
            card.keyField = new KeyField(key, [this, key](const QString &to) { rename(key, to); }, card.frame);
            header->addWidget(card.keyField, 1);
            auto *removeButton = new QToolButton(card.frame);
            removeButton->setAutoRaise(true);
            removeButton->setIcon(SymbolIcon::icon(QStringLiteral("minus.circle"), removeButton));
            removeButton->setToolTip(tr("Entfernen"));
            removeButton->setAccessibleName(tr("Entfernen"));
            connect(removeButton, &QToolButton::clicked, this, [this, key] { remove(key); });
            header->addWidget(removeButton, 0, Qt::AlignTop);
            cardLayout->addLayout(header);
            Field valueField(tr("Wert"), m_inner, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             false);
            card.row = new FieldRow(valueField, m_value.member(key), m_environment, card.frame);
            cardLayout->addWidget(card.row);
            m_cards->addWidget(card.frame);
            m_cardList.push_back(card);
        }
    }
    m_empty->setVisible(keys.isEmpty());
    for (Card &card : m_cardList) {
        card.keyField->setKey(card.key, taken);
        card.row->refresh();
    }
}

} // namespace Ravelsund

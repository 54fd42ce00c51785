/*
 * Edits a dictionary by reading the whole object from the binding, changing a copy and writing
 * that back. Adding, removing and renaming leave the cards alone; refresh brings them in line with
 * the stored value. It compares the keys on show with the stored ones, rebuilds all cards if they
 * differ, and otherwise just updates the existing rows.
 */
#include "Editors/DictionaryEditor.h"

#include "Editors/FieldRow.h"
#include "Editors/KeyField.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

DictionaryEditor::DictionaryEditor(const QString &label, FieldKind inner, ValueBinding value,
                                   FieldEnvironment environment, QWidget *parent)
    : CardStack(label, tr("Neuen Schlüssel hinzufügen"), tr("Schlüssel zu %1 hinzufügen").arg(label),
                std::move(inner), std::move(value), std::move(environment), parent)
{
    refresh();
}

// A missing value or one that is not an object reads as empty, so the next add replaces it with a
// new object.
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
    // Assigning to a key in use would overwrite its entry, which is why newKey is given the
    // existing ones.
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
    // A rename that would lose or change nothing useful is dropped without a write: an empty name,
    // the same name, one already in use, or an entry that is gone. With keys a and b, renaming a
    // to " c " stores c, while renaming it to "b " does nothing.
    if (trimmed.isEmpty() || trimmed == key || object.count(trimmed) || !object.count(key))
        return;
    // Copied out first, since erasing the key destroys the stored value.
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
    for (const Entry &entry : m_entries)
        shown.append(entry.key);
    // A changed value alone keeps the cards, and with them the widget being typed in. A different
    // set or order of keys, a rename included, replaces every card.
    if (shown != keys) {
        for (const Entry &entry : m_entries)
            discard(entry.frame);
        m_entries.clear();
        for (const QString &key : keys) {
            const Card card = addCard();
            card.frame->setAccessibleName(key);
            // The callbacks hold the key by value. That stays correct because a changed key leads
            // to new cards with new callbacks.
            auto *keyField = new KeyField(key, [this, key](const QString &to) { rename(key, to); }, card.frame);
            card.header->addWidget(keyField, 1);
            QToolButton *removeButton = iconButton(QStringLiteral("minus.circle"), tr("Entfernen"), card.frame);
            connect(removeButton, &QToolButton::clicked, this, [this, key] { remove(key); });
            card.header->addWidget(removeButton, 0, Qt::AlignTop);
            auto *row = new FieldRow(valueField(), m_value.member(key), m_environment, card.frame);
            card.body->addWidget(row);
            m_entries.push_back({key, card.frame, keyField, row});
        }
    }
    showEmpty(keys.isEmpty());
    for (Entry &entry : m_entries) {
        // Kept cards get this too. The set of taken keys includes the entry's own key.
        entry.keyField->setKey(entry.key, taken);
        entry.row->refresh();
    }
}

} // namespace Ravelsund

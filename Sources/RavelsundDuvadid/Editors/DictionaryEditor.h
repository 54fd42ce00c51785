#pragma once

#include "Editors/CardStack.h"

#include <QStringList>

#include <vector>

namespace Ravelsund {

class FieldRow;
class KeyField;

// The entries of a dictionary value, each in a card with its editable key, a
// remove button and a row for its value ("Wert"). Every change writes the
// whole object; removing the last entry leaves an empty object.
class DictionaryEditor : public CardStack
{
    Q_OBJECT

public:
    DictionaryEditor(const QString &label, FieldKind inner, ValueBinding value, FieldEnvironment environment,
                     QWidget *parent = nullptr);

    void refresh() override;

    void add() override;
    void remove(const QString &key);
    void rename(const QString &key, const QString &newKey);

private:
    struct Entry
    {
        QString key;
        QFrame *frame;
        KeyField *keyField;
        FieldRow *row;
    };

    JSONValue::Object entries() const;

    std::vector<Entry> m_entries;
};

} // namespace Ravelsund

#pragma once

#include "Editors/FieldEnvironment.h"
#include "Editors/NestedEditor.h"
#include "Editors/ValueBinding.h"
#include "ProjectModel/FieldKind.h"

#include <QStringList>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace Ravelsund {

class FieldRow;
class KeyField;

// The entries of a dictionary value, each in a card with its editable key, a
// remove button and a row for its value ("Wert"). Every change writes the
// whole object; removing the last entry leaves an empty object.
class DictionaryEditor : public NestedEditor
{
    Q_OBJECT

public:
    DictionaryEditor(const QString &label, FieldKind inner, ValueBinding value, FieldEnvironment environment,
                     QWidget *parent = nullptr);

    void refresh() override;

    void add();
    void remove(const QString &key);
    void rename(const QString &key, const QString &newKey);

private:
    struct Card
    {
        QString key;
        QFrame *frame;
        KeyField *keyField;
        FieldRow *row;
    };

    JSONValue::Object entries() const;

    FieldKind m_inner;
    ValueBinding m_value;
    FieldEnvironment m_environment;
    QVBoxLayout *m_cards = nullptr;
    QLabel *m_empty = nullptr;
    std::vector<Card> m_cardList;
};

} // namespace Ravelsund

#pragma once

#include "Editors/FieldEnvironment.h"
#include "Editors/NestedEditor.h"
#include "Editors/ValueBinding.h"
#include "ProjectModel/Field.h"

#include <vector>

class QLabel;

namespace Ravelsund {

class FieldRow;

// The members of an object value, one row per field of the object's kind,
// in a card under the label (no label for the elements of a list).
class ObjectEditor : public NestedEditor
{
    Q_OBJECT

public:
    ObjectEditor(const QString &label, const std::vector<Field> &fields, ValueBinding value,
                 FieldEnvironment environment, QWidget *parent = nullptr);

    void refresh() override;

    // A label in the bold face of the nested editors' titles.
    static QLabel *titleLabel(const QString &text, QWidget *parent);

private:
    std::vector<FieldRow *> m_rows;
};

} // namespace Ravelsund

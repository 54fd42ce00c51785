#pragma once

#include "Editors/ValueBinding.h"
#include "Model/Lists/ReferenceOption.h"

#include <QComboBox>
#include <QPointer>

#include <vector>

namespace Ravelsund {

class SiteModel;

// Edits a reference field: offers the entries of the referenced collection
// and writes the chosen entry's identifier. A value that names no entry
// stays visible as "<id> (unbekannt)"; a required field that holds an
// identifier cannot be cleared.
class ReferencePicker : public QComboBox
{
    Q_OBJECT

public:
    ReferencePicker(const QString &spokenLabel, const QString &collection, bool required, ValueBinding value,
                    SiteModel *model, QWidget *parent = nullptr);

    // One line of the picker: its text and the identifier it stands for
    // ("" for "—").
    struct Option
    {
        QString text;
        QString id;
        friend bool operator==(const Option &, const Option &) = default;
    };
    // The lines for a value, given the collection's entries.
    static std::vector<Option> options(const std::optional<JSONValue> &value, bool required,
                                       const std::vector<ReferenceOption> &entries);
    // The identifier the value names; "" when it names none.
    static QString currentID(const std::optional<JSONValue> &value);

    // Re-reads the value (the entries follow the model by themselves).
    void refresh();

private:
    void choose(int index);

    QString m_collection;
    bool m_required;
    ValueBinding m_value;
    QPointer<SiteModel> m_model;
    std::vector<ReferenceOption> m_entries;
    std::vector<Option> m_shown;
};

} // namespace Ravelsund

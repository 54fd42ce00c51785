/*
 * Keeps a combo box in step with a bound JSON value. The collection's entries are cached in
 * m_entries until the model reports a change; options() turns them and the value into lines,
 * refresh() puts these into the box and selects the current one, and choose() writes a picked
 * line's identifier back through the binding. m_shown mirrors the rows of the box, which lets
 * choose() turn a row number into an identifier.
 */
#include "Editors/ReferencePicker.h"

#include "Editors/WheelGuard.h"
#include "Model/SiteModel.h"
#include "Model/Lists/ReferenceFields.h"
#include "EntryDocuments/ReferenceCheck.h"

#include <QSignalBlocker>

namespace Ravelsund {

ReferencePicker::ReferencePicker(const QString &spokenLabel, const QString &collection, bool required,
                                 ValueBinding value, SiteModel *model, QWidget *parent)
    : QComboBox(parent), m_collection(collection), m_required(required), m_value(std::move(value)), m_model(model)
{
    setObjectName(QStringLiteral("referencePicker"));
    setAccessibleName(spokenLabel);
    setToolTip(tr("Eintrag aus %1").arg(collection));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    WheelGuard::install(this);
    setMinimumContentsLength(12);
    // The entries are listed once and again when the model's lists change,
    // not on every keystroke elsewhere in the form.
    const auto readEntries = [this] {
        m_entries = m_model ? m_model->references()->referenceOptions(m_collection) : std::vector<ReferenceOption>();
        // options() returns at least one line, so an emptied m_shown makes refresh() fill the box
        // again.
        m_shown.clear();
        refresh();
    };
    if (m_model)
        connect(m_model, &SiteModel::entriesChanged, this, readEntries);
    // activated comes only from the user's own picks, so selecting a row in refresh() writes
    // nothing back.
    connect(this, &QComboBox::activated, this, &ReferencePicker::choose);
    readEntries();
}

QString ReferencePicker::currentID(const std::optional<JSONValue> &value)
{
    return value ? ReferenceCheck::id(*value).value_or(QString()) : QString();
}

std::vector<ReferencePicker::Option> ReferencePicker::options(const std::optional<JSONValue> &value, bool required,
                                                              const std::vector<ReferenceOption> &entries)
{
    std::vector<Option> result;
    const QString current = currentID(value);
    if (!required || current.isEmpty())
        result.push_back({QStringLiteral("—"), QString()});
    const bool known =
        std::any_of(entries.begin(), entries.end(), [&](const ReferenceOption &entry) { return entry.id == current; });
    // Without this line findData() in refresh() would find no row for such a value and the box
    // would look empty.
    if (!current.isEmpty() && !known)
        result.push_back({tr("%1 (unbekannt)").arg(current), current});
    for (const ReferenceOption &entry : entries)
        result.push_back({entry.title == entry.id ? entry.id : entry.title + QStringLiteral(" · ") + entry.id, entry.id});
    return result;
}

void ReferencePicker::refresh()
{
    const std::optional<JSONValue> value = m_value.get();
    std::vector<Option> wanted = options(value, m_required, m_entries);
    // Refilling emits index changes that listeners would take for edits.
    const QSignalBlocker blocker(this);
    if (wanted != m_shown) {
        clear();
        for (const Option &option : wanted)
            addItem(option.text, option.id);
        m_shown = std::move(wanted);
    }
    setCurrentIndex(findData(currentID(value)));
}

void ReferencePicker::choose(int index)
{
    if (index < 0 || std::size_t(index) >= m_shown.size())
        return;
    const QString id = m_shown[std::size_t(index)].id;
    // Only the identifier is written, never an object.
    m_value.set(id.isEmpty() ? std::nullopt : std::optional<JSONValue>(JSONValue(id)));
    // In a required field the "—" line goes away here once an identifier is stored.
    refresh();
}

} // namespace Ravelsund

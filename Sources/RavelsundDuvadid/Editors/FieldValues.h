#pragma once

#include "ProjectModel/Field.h"
#include "ProjectModel/JSONValue.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>
#include <set>

namespace Ravelsund {

// The conversions between the form's controls and the stored JSON values of
// a field: what a control shows for a value and what an input writes.
struct FieldValues
{
    // What an input does to the stored value.
    struct Change
    {
        enum class Kind { Keep, Remove, Store };
        Kind kind = Kind::Keep;
        JSONValue value;

        static Change keep() { return {}; }
        static Change remove() { return {Kind::Remove, {}}; }
        static Change store(JSONValue value) { return {Kind::Store, std::move(value)}; }
        friend bool operator==(const Change &, const Change &) = default;
    };

    // The field's name, with " *" when it is required.
    static QString label(const Field &field);
    // The accessible name: "<name>, Pflichtfeld" for a required field.
    static QString spokenLabel(const Field &field);

    // Text fields: the string value, else empty.
    static QString text(const std::optional<JSONValue> &value);
    // The emptied text removes an optional value, stores null in a required
    // nullable field and the empty string otherwise.
    static Change writeText(const Field &field, const QString &text);
    // Choices: as text, but the empty entry never stores the empty string.
    static Change writeChoice(const Field &field, const QString &text);
    // Whether the choice offers the empty entry "—".
    static bool offersEmptyChoice(const Field &field, const std::optional<JSONValue> &value);

    // Number fields: whole numbers in integer form, others in the double text
    // form, a string as it is; empty for anything else.
    static QString numberText(const std::optional<JSONValue> &value);
    // German input ("3,5"), spaces trimmed. Text that is not a finite number
    // in full is stored as typed (and the emptied text of a required field
    // that is not nullable as the empty string), for the validation to
    // judge; whole-number fields are not rounded, for the same reason.
    static Change writeNumber(const Field &field, const QString &text);
    // Shortest digits that read back, at least one after the point; below
    // 10^-4 in exponent form ("1e-05").
    static QString doubleText(double value);

    // Switches: the value, else a Boolean default, else false.
    static bool boolValue(const Field &field, const std::optional<JSONValue> &value);

    // Dates: the calendar day of a "yyyy-MM-dd" string, else nothing.
    static std::optional<QDate> calendarDate(const std::optional<JSONValue> &value);
    static QString dateText(const QDate &date);
    static QDate todayUTC();

    // Read-only text of a value that cannot be edited.
    static QString summary(const std::optional<JSONValue> &value);
    // Whether a kind can be edited in the form.
    static bool editable(const FieldKind &kind);
    // The value a new list element or dictionary entry starts with.
    static JSONValue emptyValue(const FieldKind &kind);
    // The title of a list element's card: "Nr. 2 · Impressum".
    static QString itemTitle(const JSONValue::Array &items, std::size_t index);
    // A key for a new dictionary entry: "neu", else "neu-2", "neu-3", …
    static QString newKey(const QSet<QString> &taken);
    // What is wrong with a key typed for a dictionary entry, else nothing.
    static std::optional<QString> keyProblem(const QString &key, const QString &current, const QSet<QString> &taken);

    // Image fields: text fields the content configuration declares with
    // image() (imageFields absent: it could not be read), and the element
    // rows of a list so declared, found by the list's name.
    static bool isImageField(const Field &field, const std::optional<std::set<QString>> &imageFields, int depth,
                             const std::optional<QString> &listFieldName);
    // Text fields that get the file line while files can be placed: image
    // fields, values starting with "./" or "../", and names ending in a word
    // of files (more words when the configuration could not be read).
    static bool isFileField(const Field &field, const std::optional<JSONValue> &value, bool isImageField,
                            bool canImportMedia, bool configurationReadable);
};

} // namespace Ravelsund

/*
 * Runs the entry and data file functions of the script engine on behalf of the merge. The methods
 * pack their arguments into JSON values, name one script function to callBlocking, and turn the
 * answer into the C++ type through ScriptResult or DataFile::fromJSON. No text is kept between
 * calls: a caller that makes several changes passes the text one write returned into the next.
 */
#include "Merge/MergeScript.h"

#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptError.h"
#include "EntryDocuments/ScriptResult.h"

namespace Ravelsund {

std::vector<MergeScript::EntryReading> MergeScript::readEntries(const QStringList &texts)
{
    JSONValue::Array files;
    files.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        files.emplace_back(JSONValue::Array{JSONValue(text), JSONValue(QString())});
    const JSONValue result = m_engine.callBlocking(QStringLiteral("readEntries"), {JSONValue(std::move(files))});
    const JSONValue::Array &items = ScriptResult::array(result, "readEntries");
    // Results belong to texts by position alone, so the count must match before anything is
    // paired; this also keeps the index below in range.
    if (items.size() != size_t(texts.size()))
        throw ScriptError(QStringLiteral("readEntries: falsche Anzahl Ergebnisse"));
    std::vector<EntryReading> readings;
    readings.reserve(items.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const JSONValue &item = items[size_t(i)];
        if (const JSONValue *error = item.find(QStringLiteral("error")))
            throw ScriptError(ScriptResult::string(*error, "Fehler"));
        EntryReading reading{ScriptResult::member(item, "data"), {}};
        // The body comes as the length of the text's end (no need to send
        // it back), or whole.
        if (const JSONValue *length = item.find(QStringLiteral("bodyLength"))) {
            // A length that is not a number becomes -1, and the negated test refuses NaN as well,
            // so the cast below stays within the text. With a text of 120 UTF-16 units, 20 takes
            // the last 20 units as the body, 0 gives an empty body and 121 throws.
            const double n = length->numberValue().value_or(-1);
            if (!(n >= 0 && n <= double(texts[i].size())))
                throw ScriptError(QStringLiteral("readEntries: ungültige Länge des Textes"));
            reading.body = texts[i].right(qsizetype(n));
        } else {
            reading.body = ScriptResult::string(ScriptResult::member(item, "body"), "Text");
        }
        readings.push_back(std::move(reading));
    }
    return readings;
}

QString MergeScript::writeEntry(const QString &text, const std::vector<FieldChange> &fields,
                                const std::optional<QString> &body)
{
    JSONValue::Array writes;
    writes.reserve(fields.size());
    // A write travels as name, value and a removal flag. The flag is needed because a removal
    // fills the value slot with a default JSONValue, which a field could also be set to.
    for (const FieldChange &field : fields) {
        writes.emplace_back(JSONValue::Array{JSONValue(field.name), field.value.value_or(JSONValue()),
                                             JSONValue(!field.value.has_value())});
    }
    return ScriptResult::string(
        m_engine.callBlocking(QStringLiteral("writeEntry"),
                              {text, JSONValue(std::move(writes)), body ? JSONValue(*body) : JSONValue()}),
        "Text");
}

DataFile MergeScript::dataFile(const QString &text, DataFile::Format format)
{
    return DataFile::fromJSON(m_engine.callBlocking(QStringLiteral("dataFile"), {text, toString(format)}));
}

JSONValue::Object MergeScript::readDocument(const QString &text, DataFile::Format format)
{
    return ScriptResult::object(m_engine.callBlocking(QStringLiteral("readDocument"), {text, toString(format)}),
                                "Dokument");
}

QString MergeScript::setDocument(const JSONValue::Object &values, const QString &text, DataFile::Format format)
{
    return ScriptResult::string(
        m_engine.callBlocking(QStringLiteral("setDocument"), {text, toString(format), JSONValue(values)}), "Text");
}

QString MergeScript::setDataEntry(const QString &id, const JSONValue &value, const QString &text,
                                  DataFile::Format format)
{
    // The script takes text and format before id and value. Both id and text are strings, so
    // swapping them would compile and fail at run time.
    return ScriptResult::string(
        m_engine.callBlocking(QStringLiteral("setDataEntry"), {text, toString(format), id, value}), "Text");
}

QString MergeScript::removeDataEntry(const QString &id, const QString &text, DataFile::Format format)
{
    return ScriptResult::string(m_engine.callBlocking(QStringLiteral("removeDataEntry"), {text, toString(format), id}),
                                "Text");
}

} // namespace Ravelsund

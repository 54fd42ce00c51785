#include "Merge/MergeScript.h"

#include "EntryDocuments/FieldWrite.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptResult.h"

namespace Ravelsund {

JSONValue MergeScript::data(const QString &text)
{
    return m_engine.callBlocking(QStringLiteral("data"), {text});
}

QString MergeScript::body(const QString &text)
{
    return ScriptResult::string(m_engine.callBlocking(QStringLiteral("body"), {text}), "Text");
}

QString MergeScript::setField(const QString &text, const QString &name, const std::optional<JSONValue> &value)
{
    const JSONValue result = m_engine.callBlocking(
        QStringLiteral("setField"), {text, name, value.value_or(JSONValue()), JSONValue(!value.has_value())});
    return FieldWrite::fromJSON(result).text;
}

QString MergeScript::setBody(const QString &text, const QString &body)
{
    return ScriptResult::string(m_engine.callBlocking(QStringLiteral("setBody"), {text, body}), "Text");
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
    return ScriptResult::string(
        m_engine.callBlocking(QStringLiteral("setDataEntry"), {text, toString(format), id, value}), "Text");
}

QString MergeScript::removeDataEntry(const QString &id, const QString &text, DataFile::Format format)
{
    return ScriptResult::string(m_engine.callBlocking(QStringLiteral("removeDataEntry"), {text, toString(format), id}),
                                "Text");
}

} // namespace Ravelsund

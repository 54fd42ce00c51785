#pragma once

#include "EntryDocuments/DataFile.h"
#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>

namespace Ravelsund {

class ScriptEngine;

// The script calls of the file merges, made from the repository's thread:
// each waits for its turn on the script engine and for its result. Errors are
// the engine's (ScriptError, JSONError).
class MergeScript
{
public:
    explicit MergeScript(ScriptEngine &engine) : m_engine(engine) {}

    // Entries with front matter.
    JSONValue data(const QString &text);
    QString body(const QString &text);
    // Writes the field (none removes it) and answers the whole new text.
    QString setField(const QString &text, const QString &name, const std::optional<JSONValue> &value);
    QString setBody(const QString &text, const QString &body);

    // Data files and documents.
    DataFile dataFile(const QString &text, DataFile::Format format);
    JSONValue::Object readDocument(const QString &text, DataFile::Format format);
    QString setDocument(const JSONValue::Object &values, const QString &text, DataFile::Format format);
    QString setDataEntry(const QString &id, const JSONValue &value, const QString &text, DataFile::Format format);
    QString removeDataEntry(const QString &id, const QString &text, DataFile::Format format);

private:
    ScriptEngine &m_engine;
};

} // namespace Ravelsund

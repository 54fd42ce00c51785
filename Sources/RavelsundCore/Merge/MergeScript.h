#pragma once

#include "EntryDocuments/DataFile.h"
#include "ProjectModel/JSONValue.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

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
    struct EntryReading
    {
        JSONValue data; // the front matter
        QString body;
    };
    // The front matter and the body of several texts in one call, in their
    // order. Throws the script's error for the first text it cannot read.
    std::vector<EntryReading> readEntries(const QStringList &texts);
    // A field write: a value, or none to remove the field.
    struct FieldChange
    {
        QString name;
        std::optional<JSONValue> value;
    };
    // Writes the fields one after another (none removes one), each on the
    // text the previous write gave, then the body unless none, in one call;
    // answers the whole new text, the same as the script's single "setField"
    // and "setBody" calls one by one give.
    QString writeEntry(const QString &text, const std::vector<FieldChange> &fields,
                       const std::optional<QString> &body);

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

#include "EntryDocuments/DataFile.h"

#include "EntryDocuments/ScriptResult.h"
#include "ProjectModel/JSONError.h"
#include "ProjectModel/PathText.h"

namespace Ravelsund {

QString toString(DataFile::Format format)
{
    switch (format) {
    case DataFile::Format::Json:
        return QStringLiteral("json");
    case DataFile::Format::Yaml:
        return QStringLiteral("yaml");
    case DataFile::Format::Toml:
        return QStringLiteral("toml");
    }
    return {};
}

std::optional<DataFile::Format> dataFileFormatFromString(const QString &text)
{
    for (auto format : {DataFile::Format::Json, DataFile::Format::Yaml, DataFile::Format::Toml}) {
        if (toString(format) == text)
            return format;
    }
    return std::nullopt;
}

QString toString(DataFile::Shape shape)
{
    return shape == DataFile::Shape::Array ? QStringLiteral("array") : QStringLiteral("object");
}

std::optional<DataFile::Format> DataFile::formatOfPath(const QString &path)
{
    const QString extension = PathText::pathExtension(path).toLower();
    if (extension == u"json")
        return Format::Json;
    if (extension == u"yml" || extension == u"yaml")
        return Format::Yaml;
    if (extension == u"toml")
        return Format::Toml;
    return std::nullopt;
}

bool DataFile::isReadOnly(const QString &path)
{
    const auto format = formatOfPath(path);
    return format && isReadOnly(*format);
}

DataFile::Entry DataFile::Entry::fromJSON(const JSONValue &json)
{
    return Entry{ScriptResult::string(ScriptResult::member(json, "id"), "id"), ScriptResult::member(json, "data")};
}

DataFile DataFile::fromJSON(const JSONValue &json)
{
    DataFile file;
    const QString shape = ScriptResult::string(ScriptResult::member(json, "shape"), "shape");
    if (shape == u"array")
        file.shape = Shape::Array;
    else if (shape == u"object")
        file.shape = Shape::Object;
    else
        throw JSONError(QStringLiteral("Antwort des Skripts: unbekannte Form „%1“").arg(shape));
    for (const JSONValue &entry : ScriptResult::array(ScriptResult::member(json, "entries"), "entries"))
        file.entries.push_back(Entry::fromJSON(entry));
    return file;
}

} // namespace Ravelsund

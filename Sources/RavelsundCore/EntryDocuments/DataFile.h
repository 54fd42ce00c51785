#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund {

// A shared data file as the script reads it: how it holds its entries and the
// entries with their ids, in the file's order.
struct DataFile
{
    // The format of a data file, chosen by its extension.
    enum class Format { Json, Yaml, Toml };
    enum class Shape { Array, Object };

    struct Entry
    {
        QString id;
        JSONValue data;

        static Entry fromJSON(const JSONValue &json);
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    Shape shape = Shape::Array;
    std::vector<Entry> entries;

    // Reads {"shape": …, "entries": [{"id": …, "data": …}]}; throws JSONError.
    static DataFile fromJSON(const JSONValue &json);

    // "json", "yml"/"yaml" or "toml" after the last "." of the last path
    // component, in any letter case; nothing for anything else.
    static std::optional<Format> formatOfPath(const QString &path);
    static bool isReadOnly(Format format) { return format == Format::Toml; }
    static bool isReadOnly(const QString &path);

    friend bool operator==(const DataFile &, const DataFile &) = default;
};

QString toString(DataFile::Format format);
std::optional<DataFile::Format> dataFileFormatFromString(const QString &text);
QString toString(DataFile::Shape shape);

} // namespace Ravelsund

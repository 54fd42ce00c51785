#pragma once

#include <QString>

#include <optional>

namespace Ravelsund {

// An entry path split into its file and, for an entry of a shared data
// file, the identifier after the "#": "data/menus.json#main" names an entry
// of a data file; "blog/c#-tipps.md" is a file whose name holds a "#".
struct EntryPath
{
    QString file;
    std::optional<QString> id;

    static EntryPath split(const QString &path);
};

} // namespace Ravelsund

#pragma once

#include "Model/Lists/EntryRef.h"

#include <QString>

#include <vector>

namespace Ravelsund {

// One folder of a collection's entry tree: its path inside the collection
// ("" for the top level), its sub-folders and the entries directly in it.
struct EntryFolder
{
    QString path;
    std::vector<EntryFolder> folders;
    std::vector<EntryRef> entries;

    // Entries here and in every sub-folder.
    qsizetype count() const
    {
        qsizetype total = qsizetype(entries.size());
        for (const EntryFolder &folder : folders)
            total += folder.count();
        return total;
    }

    friend bool operator==(const EntryFolder &, const EntryFolder &) = default;
};

} // namespace Ravelsund

#pragma once

#include <QString>

#include <vector>

namespace Ravelsund {

// One name in a folder with the kind of thing it names, as the folder's own
// listing tells it: walking a large tree costs one read of each folder
// instead of a status query per name. A link is reported as a link; its
// target is the caller's to examine.
struct FolderEntry
{
    enum class Kind { File, Folder, Link, Other };

    QString name;
    Kind kind = Kind::Other;

    // Every name in folder except "." and "..", unsorted; nothing when the
    // folder cannot be listed.
    static std::vector<FolderEntry> list(const QString &folder);
};

} // namespace Ravelsund

#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// One changed file of the working folder; `oldPath` is set only for a rename.
struct FileChange
{
    enum class Kind { added, modified, deleted, renamed };

    QString path;
    Kind kind = Kind::modified;
    std::optional<QString> oldPath;

    friend bool operator==(const FileChange &, const FileChange &) = default;
};

} // namespace Ravelsund

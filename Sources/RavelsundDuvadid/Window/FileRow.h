#pragma once

#include <QString>

namespace Ravelsund {

// One row of the project file list.
struct FileRow
{
    QString path;              // site-relative, "/" between folders
    bool isIgnored = false;    // matched by the site's .gitignore
    bool isUnpublished = false; // changed in the draft, not published (Git sites)

    // The system symbol of a file by its extension (letter case ignored).
    static QString icon(const QString &path);

    friend bool operator==(const FileRow &, const FileRow &) = default;
};

} // namespace Ravelsund

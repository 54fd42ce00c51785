#pragma once

#include <QString>

namespace Ravelsund {

// The page file that serves the address directly above a folder's entries:
// the address as links write it, and the page file's site path.
struct FolderPage
{
    QString url;
    QString file;

    friend bool operator==(const FolderPage &, const FolderPage &) = default;
};

} // namespace Ravelsund

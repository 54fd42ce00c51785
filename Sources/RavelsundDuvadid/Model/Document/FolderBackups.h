#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace Ravelsund {

// What the window keeps of one open plain folder for its backups: the work
// copy an earlier version left beside it, and this opening's backup folder
// with the site paths already saved there. A Git working copy has none. The
// backups part replaces it whole when another site opens, and an opening
// that fails puts the one before back the same way.
struct FolderBackups
{
    std::optional<QString> workCopyLocation;
    // The legacy work copy holds files the window asks about.
    bool pendingWorkCopy = false;
    std::optional<QString> backupRoot;
    QSet<QString> backedUp;

    friend bool operator==(const FolderBackups &, const FolderBackups &) = default;
};

} // namespace Ravelsund

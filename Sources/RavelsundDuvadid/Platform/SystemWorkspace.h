#pragma once

#include "Platform/Workspace.h"

namespace Ravelsund {

// The desktop's workspace: the file manager over the freedesktop
// FileManager1 interface (falling back to opening the folder), the
// browser and default applications through QDesktopServices, and the
// trash through DesktopTrash::moveToTrash.
class SystemWorkspace final : public Workspace
{
public:
    void revealFiles(const QStringList &paths) override;
    bool openURL(const QUrl &url) override;
    bool openMailAddress(const QUrl &url) override;
    bool openFile(const QString &path) override;
    QString moveToTrash(const QString &path) override;
};

} // namespace Ravelsund

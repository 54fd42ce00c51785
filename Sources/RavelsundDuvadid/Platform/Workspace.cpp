/*
 * Provides the process's current workspace and the rules for what may be handed to other programs.
 * The desktop implementation is used until another one is installed. The address and file checks
 * are static, so implementations can share them without depending on which workspace is active.
 */
#include "Platform/Workspace.h"

#include "Platform/SystemWorkspace.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace Ravelsund {

namespace {

// Not owned: whoever installs a workspace keeps it alive until it is replaced or reset with
// nullptr.
Workspace *installed = nullptr;

} // namespace

Workspace &Workspace::shared()
{
    static SystemWorkspace desktop;
    return installed ? *installed : desktop;
}

void Workspace::setShared(Workspace *workspace)
{
    installed = workspace;
}

bool Workspace::openURLWith(const QUrl &url, const QStringList &command)
{
    if (!isBrowserAddress(url) || command.isEmpty())
        return false;
    // The first element is the program and the rest its arguments. `url` serves only for the check
    // above, so the address reaches the program through `command`.
    return QProcess::startDetached(command.first(), command.mid(1));
}

bool Workspace::isBrowserAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool Workspace::isMailAddress(const QUrl &url)
{
    return url.isValid() && url.scheme().toLower() == QLatin1String("mailto") && !url.path().isEmpty();
}

bool Workspace::openMailAddress(const QUrl &)
{
    // An implementation that does not override this refuses mail addresses.
    return false;
}

bool Workspace::mayOpenInDefaultApplication(const QString &path)
{
    const QFileInfo info(path);
    // One test settles two cases: a folder may be opened, a missing path may not.
    if (!info.exists() || info.isDir())
        return info.isDir();
    if (info.isExecutable())
        return false;
    // Catches launchers and installers without an execute bit. Only the last suffix counts, so
    // "setup.tar.SH" is compared as "sh".
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("desktop") || suffix == QLatin1String("appimage") || suffix == QLatin1String("sh")
        || suffix == QLatin1String("run") || suffix == QLatin1String("jar") || suffix == QLatin1String("exe")
        || suffix == QLatin1String("bin") || suffix == QLatin1String("deb"))
        return false;
    // Looks beyond the listed suffixes, for example at a shell script without one. inherits also
    // matches types derived from those named.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char *name : {"application/x-executable", "application/x-sharedlib", "application/x-desktop",
                             "application/x-shellscript", "application/x-msdownload"})
        if (type.inherits(QLatin1String(name)))
            return false;
    return true;
}

} // namespace Ravelsund

/*
 * Carries out desktop requests through D-Bus, the desktop's URL handlers and the trash. Addresses
 * and files are first checked against the rules inherited from Workspace, and a refused file is
 * shown in the file manager instead of opened. Revealing is asynchronous and returns before its
 * outcome is known, while the other requests report their result to the caller.
 */
#include "Platform/SystemWorkspace.h"

#include "Foundation/DesktopTrash.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

namespace Ravelsund {

void SystemWorkspace::revealFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The call is answered through the event loop; a file manager that takes
    // its time does not hold up the window.
    const QFileInfo first(paths.first());
    // Worked out now and captured by value, because `paths` may be gone when the reply arrives. A
    // folder stands for itself, a file for the folder that holds it.
    const QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    // No reply within 3000 ms also counts as an error and leads to the folder fallback. The
    // watcher has no parent, so its handler has to delete it.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        // No file manager speaks the interface: open the folder of the first
        // file.
        if (done->isError())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
}

bool SystemWorkspace::openURL(const QUrl &url)
{
    if (!isBrowserAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}

bool SystemWorkspace::openMailAddress(const QUrl &url)
{
    if (!isMailAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}

bool SystemWorkspace::openFile(const QString &path)
{
    if (!mayOpenInDefaultApplication(path)) {
        // A missing file is refused too, but there is nothing to show for it.
        if (QFileInfo::exists(path))
            revealFiles({path});
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString SystemWorkspace::moveToTrash(const QString &path)
{
    QFile file(path);
    if (DesktopTrash::moveToTrash(file))
        return {};
    // Checked only after the attempt failed, to choose between the two messages.
    if (!QFileInfo::exists(path))
        return QCoreApplication::translate("Workspace", "„%1“ gibt es nicht mehr.").arg(QFileInfo(path).fileName());
    // Both values go into one arg call, so a "%2" inside the file name is not taken for the second
    // placeholder.
    return QCoreApplication::translate("Workspace", "„%1“ ließ sich nicht in den Papierkorb legen: %2")
        .arg(QFileInfo(path).fileName(), file.errorString());
}

} // namespace Ravelsund

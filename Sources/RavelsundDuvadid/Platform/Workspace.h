#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Ravelsund {

// What the application asks of the desktop: show files in the file manager,
// open addresses in the browser and files in their default application, and
// move files to the desktop's trash. Views and the model call the process's
// one workspace; tests install a recording one.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Opens the file manager with these files (absolute paths) selected.
    virtual void revealFiles(const QStringList &paths) = 0;
    // Opens an http or https address in the browser. Other schemes are
    // refused (false), so no address from a site's files can start a program.
    virtual bool openURL(const QUrl &url) = 0;
    // Opens an http or https address with a chosen program: command is the
    // program and its arguments (the address among them), started directly,
    // never through a shell. Other schemes are refused (false).
    virtual bool openURLWith(const QUrl &url, const QStringList &command);
    // Opens a "mailto:" address in the mail program. Other schemes are
    // refused (false).
    virtual bool openMailAddress(const QUrl &url);
    // Opens a file in its default application. A program, a script with its
    // execute bit or a desktop launcher is never started: it is shown in the
    // file manager instead (false).
    virtual bool openFile(const QString &path) = 0;
    // Moves a file or folder to the desktop's trash. Empty on success, else
    // the reason.
    virtual QString moveToTrash(const QString &path) = 0;

    // The process's workspace (the desktop's own unless a test installed
    // another). Not owned by the caller.
    static Workspace &shared();
    // Installs a workspace for the process (nullptr restores the desktop's).
    static void setShared(Workspace *workspace);

    // The rules the desktop workspace applies, for every implementation.
    static bool isBrowserAddress(const QUrl &url);
    static bool isMailAddress(const QUrl &url);
    static bool mayOpenInDefaultApplication(const QString &path);
};

} // namespace Ravelsund

#pragma once

#include "Components/ComponentInfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The component library's own contents: listing the components of a tree,
// and taking one with the files only it needs out of the library. (The
// library's manifest and a site's package versions are in
// Tooling/ComponentLibrary.h.)
namespace Ravelsund::ComponentLibrary {

// The components below "components" of a component tree (a site's "src"
// folder or the library folder): every file ending exactly ".astro" at any
// depth, hidden files and folders left out, read as UTF-8 (a file that cannot
// be read is left out), parsed with its path relative to the tree, in the
// file manager's order of the paths (Card2 before Card10). Empty when there is
// no "components" folder.
std::vector<ComponentInfo> components(const QString &root);

// The files of the component at path (relative to the library) that no other
// library component needs, in the order its imports are traced; its own file
// first when nothing else imports it.
QStringList filesOnlyUsedBy(const QString &path, const QString &library);

// The names of the other library components that need the component at path
// (import it, directly or through other files), in listing order.
QStringList neededBy(const QString &path, const QString &library);

// Moves a file or folder to the desktop's trash: empty on success, else the
// reason shown to the user.
using MoveToTrash = std::function<QString(const QString &absolutePath)>;

// Moves the files only the component at path needs to the trash (through
// trash, else DesktopTrash::moveToTrash), and deletes the folders that become empty
// (or hold nothing but ".DS_Store"), up to but never including the library
// folder. A component that another library component still needs is left
// whole: nothing moves and the answer is empty. Answers the files it was
// meant to move. Throws FileError with the reason of the first move that
// failed; files moved before stay in the trash.
QStringList remove(const QString &path, const QString &library, const MoveToTrash &trash = {});

} // namespace Ravelsund::ComponentLibrary

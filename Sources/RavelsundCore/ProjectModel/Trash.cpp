/*
 * Moves site files and folders into a trash folder inside the same site by renaming, and moves
 * them back or deletes them. The public operations take site-relative paths, check them, and widen
 * an index entry to its folder before touching the disk. The folder tree is the only record: an
 * item's former place is its trash path without the prefix, so nothing else has to be kept in
 * step. Folders left empty by an operation are cleared away afterwards.
 */
#include "ProjectModel/Trash.h"

#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/EntryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>

namespace Ravelsund::Trash {

namespace {

// The closing slash matters: without it a sibling folder whose name merely starts the same would
// pass as trash.
const QString &prefix()
{
    static const QString text = QStringLiteral(".ravelsund/papierkorb/");
    return text;
}

QString describe(TrashError::Kind kind, const QString &path)
{
    switch (kind) {
    case TrashError::Kind::notInTrash:
        return path + QCoreApplication::translate("Trash", " liegt nicht im Papierkorb");
    case TrashError::Kind::occupied:
        return QCoreApplication::translate("Trash", "Unter ") + path +
               QCoreApplication::translate("Trash", " liegt schon etwas");
    case TrashError::Kind::invalidPath:
        return path + QCoreApplication::translate("Trash", " ist kein gültiger Pfad in der Site");
    }
    return path;
}

QString quoted(const QString &path)
{
    return QStringLiteral("„") + path + QStringLiteral("“");
}

// lstat looks at the link itself, so a link with a missing target still counts as occupying its
// place.
bool existsNoFollow(const QString &absolute)
{
    struct stat info;
    return ::lstat(QFile::encodeName(absolute).constData(), &info) == 0;
}

// A site path is relative, with no empty, "." or ".." components. Its folder
// part, as far as it exists, must also resolve inside the site (a link must
// not lead the operation elsewhere).
void checkPath(const QString &relative, const QString &siteRoot)
{
    // Empty parts are kept by the split, so a leading, trailing or doubled slash shows up as an
    // empty component and is refused.
    const QStringList parts = relative.split(QLatin1Char('/'));
    const bool malformed = relative.isEmpty() || SiteFiles::hasParentComponent(relative) ||
                           std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
                               return part.isEmpty() || part == QLatin1String(".");
                           });
    if (malformed)
        throw TrashError(TrashError::Kind::invalidPath, relative);

    // Both sides are compared with links resolved, because the site folder may itself be reached
    // through a link.
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    // Only the folder part is resolved. The item may be a link leading anywhere, as it is handled
    // as a link and not followed.
    QString folder = QFileInfo(siteRoot + QLatin1Char('/') + relative).absolutePath();
    // A missing folder has no canonical path, so the nearest existing one above is tested instead,
    // for instance before the trash folder is first created. The length test ends the climb at the
    // site folder.
    while (!QFileInfo::exists(folder) && folder.size() > siteRoot.size())
        folder = QFileInfo(folder).absolutePath();
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (!SiteFiles::isInside(root, resolved))
        throw TrashError(TrashError::Kind::invalidPath, relative);
}

// Removes the folders above a gone item that are now empty (or hold only
// ".DS_Store"), up to but not including `stop`. Failures end it quietly.
void removeEmptyParents(const QString &item, const QString &stop)
{
    const QString stopPath = QDir::cleanPath(stop);
    QString current = QDir::cleanPath(QFileInfo(item).absolutePath());
    // Comparing lengths is enough because the item lies below stop: for "/s/a/b/x.md" and "/s" the
    // loop visits "/s/a/b" and "/s/a", then ends.
    while (stopPath.size() < current.size()) {
        const QFileInfo info(current);
        if (!info.isDir() || info.isSymLink() || !info.isReadable())
            return;
        // Hidden and system entries are listed too, so a folder holding only a dot file counts as
        // filled.
        const QStringList names =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (std::any_of(names.cbegin(), names.cend(), [](const QString &n) { return n != QLatin1String(".DS_Store"); }))
            return;
        if (!names.isEmpty())
            QFile::remove(current + QLatin1String("/.DS_Store"));
        // The result needs no test: if the folder could not be removed, the next round finds it in
        // its parent's listing and stops.
        QDir().rmdir(current);
        current = QDir::cleanPath(QFileInfo(current).absolutePath());
    }
}

// Moves one item inside the site; never replaces what is at the destination.
void move(const QString &from, const QString &to, const QString &siteRoot)
{
    const QString source = siteRoot + QLatin1Char('/') + from;
    const QString destination = siteRoot + QLatin1Char('/') + to;
    // Tested before mkpath, so that a move refused here creates no folders.
    if (existsNoFollow(destination))
        throw TrashError(TrashError::Kind::occupied, to);
    const QString parent = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(parent))
        throw FileError(QCoreApplication::translate("Trash", "Ordner %1 ließ sich nicht anlegen").arg(quoted(parent)));

    const QByteArray a = QFile::encodeName(source);
    const QByteArray b = QFile::encodeName(destination);
    // The kernel checks the destination and renames in one step, so an item created there after
    // the test above is not overwritten.
    int result = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without RENAME_NOREPLACE: the check above has to do.
        if (existsNoFollow(destination))
            throw TrashError(TrashError::Kind::occupied, to);
        result = ::rename(a.constData(), b.constData());
    }
    if (result != 0) {
        // Saved at once, as the calls that build the message may change errno.
        const int error = errno;
        if (error == EEXIST)
            throw TrashError(TrashError::Kind::occupied, to);
        throw FileError::fromErrno(QCoreApplication::translate("Trash", "%1 ließ sich nicht nach %2 verschieben")
                                       .arg(quoted(from), quoted(to)),
                                   error);
    }
    // The climb ends at the site folder, so restoring the last item may also remove the emptied
    // trash folder.
    removeEmptyParents(source, siteRoot);
}

QString siteFolder(const QString &siteRoot)
{
    // Absolute and without a closing slash, the form that joining with "/" and cutting off the
    // site's length in entries depend on.
    return QDir::cleanPath(QDir(siteRoot).absolutePath());
}

} // namespace

// The base class is initialised first, so describe still sees the path before it is moved into
// m_path.
TrashError::TrashError(Kind kind, QString path) : Error(describe(kind, path)), m_kind(kind), m_path(std::move(path)) {}

QString root()
{
    return QStringLiteral(".ravelsund/papierkorb");
}

QString path(const QString &sitePath)
{
    return prefix() + sitePath;
}

std::optional<QString> originalPath(const QString &path)
{
    // The bare prefix yields an empty path and not nothing; restore and purge then refuse it in
    // checkPath because of its empty last component.
    if (!path.startsWith(prefix()))
        return std::nullopt;
    return path.mid(prefix().size());
}

QString unit(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is dropped: "blog/post/index.md" stands for "blog/post", but
    // "blog/post/index.en.md" has the stem "index.en" and goes alone. A dot in first place starts
    // no extension.
    const QString stem = dot > 0 ? last.left(dot) : last;
    if (stem != QLatin1String("index"))
        return path;
    const QString folder = slash < 0 ? QString() : path.left(slash);
    // The site folder and the trash folder (or the folder holding it) are
    // never a unit: the entry goes alone.
    if (folder.isEmpty() || folder == root() || root().startsWith(folder + QLatin1Char('/')))
        return path;
    return folder;
}

QString moveToTrash(const QString &sitePath, const QString &siteRoot)
{
    const QString site = siteFolder(siteRoot);
    checkPath(sitePath, site);
    const QString from = unit(sitePath);
    const QString to = path(from);
    // The destination is checked as well, since a link among the trash folders could lead out of
    // the site.
    checkPath(to, site);
    move(from, to, site);
    // The unit moved, but the answer names the entry: for "blog/a/index.md" the folder "blog/a"
    // moves and the result ends in "blog/a/index.md".
    return path(sitePath);
}

QString restore(const QString &trashPath, const QString &siteRoot)
{
    const auto former = originalPath(trashPath);
    if (!former)
        throw TrashError(TrashError::Kind::notInTrash, trashPath);
    const QString site = siteFolder(siteRoot);
    checkPath(trashPath, site);
    // The unit is taken on both sides. They match even for a top-level "index.md", because unit
    // leaves it alone directly under the trash folder as well as in the site folder.
    const QString to = unit(*former);
    checkPath(to, site);
    move(unit(trashPath), to, site);
    return *former;
}

void purge(const QString &trashPath, const QString &siteRoot)
{
    // Comes before anything else, so a path outside the trash never reaches the removal.
    if (!originalPath(trashPath))
        throw TrashError(TrashError::Kind::notInTrash, trashPath);
    const QString site = siteFolder(siteRoot);
    checkPath(trashPath, site);
    const QString target = site + QLatin1Char('/') + unit(trashPath);
    const QString what = QCoreApplication::translate("Trash", "%1 ließ sich nicht löschen").arg(quoted(unit(trashPath)));
    // remove_all reports no error for a missing target, so absence has to be noticed here.
    if (!existsNoFollow(target))
        throw FileError::fromErrno(what, ENOENT);
    // A link goes itself, never what it leads to.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (error)
        throw FileError::fromErrno(what, error.value());
    // Stopping at the trash folder keeps it in place even when its last entry is gone.
    removeEmptyParents(target, site + QLatin1Char('/') + root());
}

QStringList entries(const QString &siteRoot)
{
    const QString site = siteFolder(siteRoot);
    const QString folder = site + QLatin1Char('/') + root();
    QStringList out;
    if (!QFileInfo(folder).isDir())
        return out;
    // Hidden names are included because entries may lie in dot folders. Linked folders are not
    // entered, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = QDir::cleanPath(it.next());
        // The cut below relies on this prefix: with the site "/s", dropping 3 characters leaves
        // the site-relative path.
        if (!EntryFiles::isEntry(item) || !item.startsWith(site + QLatin1Char('/')))
            continue;
        out << item.mid(site.size() + 1);
    }
    // The iterator gives no fixed order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end(), TextOrder::codePointLess);
    return out;
}

} // namespace Ravelsund::Trash

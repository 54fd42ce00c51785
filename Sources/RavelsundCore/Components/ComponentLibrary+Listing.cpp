#include "Components/ComponentLibrary+Listing.h"

#include "Components/ComponentGraph.h"
#include "Components/ComponentParser.h"
#include "Foundation/DesktopTrash.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace Ravelsund::ComponentLibrary {

namespace {

const QString componentsFolder = QStringLiteral("components");

// What the component at path needs of the library, and what every other
// component needs, each traced once.
struct Usage
{
    QStringList own;          // the component's files, in trace order
    QSet<QString> others;     // the files any other component needs
    QStringList neededBy;     // names of the other components whose files include it
};

// The files ending exactly ".astro" below "components" of the tree, hidden
// ones left out, as paths relative to the tree in the file manager's order.
QStringList componentFiles(const QString &root)
{
    QStringList paths;
    const QString top = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString folder = top + u'/' + componentsFolder;
    if (!QFileInfo(folder).isDir())
        return paths;
    // Without QDir::Hidden the iterator neither yields hidden files nor
    // enters hidden folders.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString absolute = QDir::cleanPath(it.next());
        if (it.fileInfo().suffix() == u"astro")
            paths << absolute.mid(top.size() + 1);
    }
    std::stable_sort(paths.begin(), paths.end(), TextOrder::localizedStandardLess);
    return paths;
}

Usage usage(const QString &path, const QString &library)
{
    Usage usage;
    usage.own = ComponentGraph::dependencies(path, library).files;
    // The trace reads each component itself; listing them needs no parse.
    for (const QString &other : componentFiles(library)) {
        if (other == path)
            continue;
        const QStringList files = ComponentGraph::dependencies(other, library).files;
        if (files.contains(path))
            usage.neededBy << PathText::deletingPathExtension(PathText::lastComponent(other));
        for (const QString &file : files)
            usage.others.insert(file);
    }
    return usage;
}

QString moveWithQt(const QString &absolutePath)
{
    QFile file(absolutePath);
    if (DesktopTrash::moveToTrash(file))
        return {};
    return QCoreApplication::translate("ComponentLibrary", "„%1“ ließ sich nicht in den Papierkorb legen: %2")
        .arg(QFileInfo(absolutePath).fileName(), file.errorString());
}

// Whether the item at path (relative to the library) may be moved: its text
// stays inside, and the folder holding it, links resolved, is the library or
// lies below it.
bool isMovable(const QString &library, const QString &canonicalLibrary, const QString &path)
{
    if (!SiteFiles::isConfinedRelative(path))
        return false;
    const QString folder = QFileInfo(QDir(library).filePath(path)).absolutePath();
    return SiteFiles::isInside(canonicalLibrary, QFileInfo(folder).canonicalFilePath());
}

// Deletes folder and then its parents while they hold nothing but
// ".DS_Store" files, stopping at the library folder, which always stays.
void removeEmptiedFolders(QString folder, const QString &library)
{
    const QString top = QDir::cleanPath(library);
    folder = QDir::cleanPath(folder);
    while (folder.size() > top.size() && folder.startsWith(top + u'/')) {
        QDir dir(folder);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool emptied = std::all_of(entries.begin(), entries.end(), [](const QFileInfo &entry) {
            return entry.fileName() == u".DS_Store" && !entry.isDir();
        });
        if (!emptied)
            return;
        for (const QFileInfo &entry : entries)
            QFile::remove(entry.filePath());
        QDir().rmdir(folder);
        folder = QFileInfo(folder).path();
    }
}

} // namespace

std::vector<ComponentInfo> components(const QString &root)
{
    std::vector<ComponentInfo> found;
    const QString top = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    for (const QString &path : componentFiles(top)) {
        const std::optional<QString> text = SiteFiles::readInside(top, path);
        if (text)
            found.push_back(ComponentParser::parse(*text, path));
    }
    return found;
}

QStringList filesOnlyUsedBy(const QString &path, const QString &library)
{
    const Usage used = usage(path, library);
    QStringList only;
    for (const QString &file : used.own)
        if (!used.others.contains(file))
            only << file;
    return only;
}

QStringList neededBy(const QString &path, const QString &library)
{
    return usage(path, library).neededBy;
}

QStringList remove(const QString &path, const QString &library, const MoveToTrash &trash)
{
    const Usage used = usage(path, library);
    // A component another one imports stays whole: taking away only the
    // files nobody else needs would leave it, and whoever imports it, broken.
    if (used.others.contains(path))
        return {};
    QStringList only;
    for (const QString &file : used.own)
        if (!used.others.contains(file))
            only << file;

    const QString canonicalLibrary = QFileInfo(library).canonicalFilePath();
    for (const QString &file : only) {
        const QString absolute = QDir(library).filePath(file);
        const QFileInfo item(absolute);
        if (!item.exists() && !item.isSymLink())
            continue;
        if (!isMovable(library, canonicalLibrary, file))
            continue;
        const QString reason = trash ? trash(absolute) : moveWithQt(absolute);
        if (!reason.isEmpty())
            throw FileError(reason);
        removeEmptiedFolders(item.absolutePath(), library);
    }
    return only;
}

} // namespace Ravelsund::ComponentLibrary

/*
 * Compares a site folder with an earlier record of it and undoes chosen differences. capture()
 * walks the disk and keeps a map from site-relative key to Stored; changes() walks the same folder
 * again by the same rules and compares the two maps. restore() starts from a fresh changes(), so a
 * confirmed key that no longer differs is passed over. The record stays as captured until adopt()
 * replaces single entries, so a save by the application has to be adopted before the next
 * comparison, or it counts as a change.
 */
#include "Assistant/ContentSnapshot.h"

#include "Foundation/DesktopTrash.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/ProjectFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace Ravelsund {

namespace {

// In bytes and inclusive: a file of exactly 2,000,000 is kept whole, one of 2,000,001 by size and
// date.
constexpr qint64 textLimit = 2000000;

QString tr(const char *text)
{
    return QCoreApplication::translate("ContentSnapshot", text);
}

// An empty key stands for the root itself and adds no trailing slash; restore() measures path
// lengths and relies on that.
QString join(const QString &root, const QString &key)
{
    return key.isEmpty() ? root : root + u'/' + key;
}

std::optional<ContentSnapshot::Stored> storedOf(const QFileInfo &info, bool keepText)
{
    // isFile() follows links, so a link to a file needs the second test.
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    ContentSnapshot::Stored stored;
    stored.size = info.size();
    if (keepText && stored.size <= textLimit && ProjectFiles::isText(info.filePath())) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly)) {
            stored.text = file.readAll();
            return stored;
        }
    }
    // Reached by binary and oversized files and by a text that could not be opened. Such an entry
    // can show a change but holds nothing to write back.
    stored.modified = info.lastModified().toUTC();
    return stored;
}

void walk(const QString &absolute, const QString &key, bool keepText, std::map<QString, ContentSnapshot::Stored> &out)
{
    const QFileInfoList entries =
        QDir(absolute).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString entryKey = key.isEmpty() ? entry.fileName() : key + u'/' + entry.fileName();
        // Tested before isDir(), which is also true for a link to a folder: the recursion could
        // otherwise leave the site or run in a circle.
        if (entry.isSymLink())
            continue; // links are neither followed nor recorded
        if (entry.isDir()) {
            // The bare name is compared, and for folders only: a plain file called "dist" is
            // recorded.
            if (!ContentSnapshot::skippedFolders().contains(entry.fileName()))
                walk(entry.filePath(), entryKey, keepText, out);
            continue;
        }
        if (auto stored = storedOf(entry, keepText))
            out.emplace(entryKey, std::move(*stored));
    }
}

// Brings a folder into the form of the keys: "/posts/" becomes "posts"; "." and "/" become empty,
// meaning the whole site.
QString cleanFolder(const QString &folder)
{
    QString clean = QDir::cleanPath(folder);
    if (clean == QLatin1String(".") || clean == QLatin1String("/"))
        return QString();
    while (clean.startsWith(u'/'))
        clean.remove(0, 1);
    return clean;
}

} // namespace

bool operator==(const ContentSnapshot::Stored &a, const ContentSnapshot::Stored &b)
{
    // A text that became binary or grew past the limit differs by this alone. Between two texts
    // the date is ignored, so saving the same bytes again is no change.
    if (a.isText() != b.isText())
        return false;
    if (a.isText())
        return *a.text == *b.text;
    return a.size == b.size && a.modified == b.modified;
}

QStringList ContentSnapshot::Changes::all() const
{
    QStringList keys = created + modified + deleted;
    std::sort(keys.begin(), keys.end());
    return keys;
}

const QSet<QString> &ContentSnapshot::skippedFolders()
{
    static const QSet<QString> names{QStringLiteral("node_modules"), QStringLiteral("dist"), QStringLiteral(".astro"),
                                     QStringLiteral(".git")};
    return names;
}

ContentSnapshot ContentSnapshot::capture(const QString &root, const QString &folder)
{
    // Made absolute so that later scans find the same folder even if the working directory
    // changes.
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanedFolder = cleanFolder(folder);
    return ContentSnapshot(cleanRoot, cleanedFolder, scan(cleanRoot, cleanedFolder, true));
}

std::map<QString, ContentSnapshot::Stored> ContentSnapshot::scan(const QString &root, const QString &folder,
                                                                 bool keepText)
{
    std::map<QString, Stored> files;
    const QString base = join(QDir::cleanPath(root), cleanFolder(folder));
    const QFileInfo info(base);
    // A missing folder gives an empty map; changes() then lists every recorded file as deleted.
    if (!info.isDir() || info.isSymLink())
        return files;
    walk(base, cleanFolder(folder), keepText, files);
    return files;
}

ContentSnapshot::Changes ContentSnapshot::changes() const
{
    const std::map<QString, Stored> current = scan(m_root, m_folder, true);
    Changes changes;
    QStringList unrestorableModified;
    // Both maps are ordered by key, so created, modified and deleted each come out ascending.
    for (const auto &[key, stored] : current) {
        const auto recorded = m_files.find(key);
        if (recorded == m_files.end()) {
            changes.created << key;
        } else if (!(recorded->second == stored)) {
            changes.modified << key;
            // The recorded side decides: a binary file replaced by a text still has no old content
            // to return to.
            if (!recorded->second.isText())
                unrestorableModified << key;
        }
    }
    QStringList unrestorableDeleted;
    for (const auto &[key, stored] : m_files) {
        if (current.count(key))
            continue;
        changes.deleted << key;
        if (!stored.isText())
            unrestorableDeleted << key;
    }
    changes.unrestorable = unrestorableModified + unrestorableDeleted;
    return changes;
}

QStringList ContentSnapshot::restore(const QStringList &confirmed) const
{
    const QSet<QString> wanted(confirmed.begin(), confirmed.end());
    const Changes found = changes();
    auto confirmedOf = [&](const QStringList &keys) {
        QStringList result;
        for (const QString &key : keys) {
            if (wanted.contains(key))
                result << key;
        }
        return result;
    };
    const QStringList created = confirmedOf(found.created);

    // Created files leave first. If a file "a" now stands where "a/b.md" was, it must be gone
    // before that text can be written.
    for (const QString &key : created) {
        // Only what really lies inside the site goes to the trash, never
        // what a link put in since leads to.
        const std::optional<QString> inside = SiteFiles::resolveInside(m_root, key);
        if (!inside) {
            // exists() follows links and is false for a dangling one, so a key counts as gone only
            // if no link lies there either.
            if (!QFileInfo::exists(join(m_root, key)) && !QFileInfo(join(m_root, key)).isSymLink())
                continue; // gone meanwhile
            throw FileError(tr("„%1“ führt aus der Website hinaus und bleibt, wie es ist.").arg(key));
        }
        QFile file(*inside);
        if (!DesktopTrash::moveToTrash(file)) {
            throw FileError(tr("„%1“ ließ sich nicht in den Papierkorb legen: %2").arg(key, file.errorString()));
        }
    }
    for (const QString &key : confirmedOf(found.modified) + confirmedOf(found.deleted)) {
        const Stored &stored = m_files.at(key);
        // Nothing was kept to write; the key is among those returned at the end.
        if (!stored.isText())
            continue;
        // Refuses a folder or file that a link now leads out of the site.
        SiteFiles::writeInside(m_root, key, *stored.text);
    }

    // Folders the assistant made for its files go too, once they are empty;
    // the recorded folder itself and everything above it stay.
    const QString stop = join(m_root, m_folder);
    for (const QString &key : created) {
        QString current = QFileInfo(join(m_root, key)).absolutePath();
        // Each path starts with stop, so a longer one lies below it. With stop "/site/posts" and
        // the key "posts/a/b/x.md", the climb tries "/site/posts/a/b", then "/site/posts/a", and
        // ends at "/site/posts".
        while (QDir::cleanPath(current).size() > stop.size()) {
            QDir dir(current);
            // The folder may be gone already, removed for an earlier key that also climbed on from
            // there.
            if (!dir.exists() || QFileInfo(current).isSymLink())
                break;
            const QStringList names =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            // A folder holding just the Finder's .DS_Store counts as empty, which is why the
            // removal below is recursive.
            if (!(names.isEmpty() || names == QStringList{QStringLiteral(".DS_Store")}))
                break;
            dir.removeRecursively();
            current = QFileInfo(current).absolutePath();
        }
    }
    return confirmedOf(found.unrestorable);
}

void ContentSnapshot::adopt(const QStringList &keys)
{
    for (const QString &key : keys) {
        const QFileInfo info(join(m_root, key));
        // A file that is missing or has become a link loses its entry, so its absence is not
        // reported as a deletion.
        std::optional<Stored> stored = info.exists() ? storedOf(info, true) : std::nullopt;
        if (stored)
            m_files[key] = std::move(*stored);
        else
            m_files.erase(key);
    }
}

std::optional<QByteArray> ContentSnapshot::storedText(const QString &key) const
{
    // An unknown key and a file recorded by size and date give the same empty result.
    const auto it = m_files.find(key);
    if (it == m_files.end() || !it->second.isText())
        return std::nullopt;
    return it->second.text;
}

} // namespace Ravelsund

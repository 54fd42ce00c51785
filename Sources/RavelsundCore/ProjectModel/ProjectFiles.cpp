#include "ProjectModel/ProjectFiles.h"

#include "Foundation/FolderEntry.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/EntryFiles.h"
#include "ProjectModel/GitIgnore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace Ravelsund::ProjectFiles {

namespace {

constexpr qint64 sniffBytes = 8192;

enum class UTF8 { valid, invalid, cutAtEnd };

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// A sequence that is well-formed so far but stops at the end of the bytes is
// reported as cutAtEnd.
UTF8 checkUTF8(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return UTF8::invalid;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return UTF8::cutAtEnd;
            const unsigned char next = s[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max)
                return UTF8::invalid;
        }
        i += length;
    }
    return UTF8::valid;
}

bool isInside(const QString &path, const QStringList &roots)
{
    return std::any_of(roots.cbegin(), roots.cend(), [&](const QString &root) {
        return SiteFiles::isInside(root, path);
    });
}

struct Walk
{
    QStringList canonicalRoots;
    const GitIgnore &ignore;

    // dirs: for each root, the real folder to list for this tree folder, or
    // nothing when that root has no such folder. chain: the canonical paths
    // of the folders on the current descent.
    Folder build(const QString &name, const QString &path, bool ignored,
                 const std::vector<std::optional<QString>> &dirs, QStringList &chain) const
    {
        QSet<QString> folderNames;
        QSet<QString> fileNames;
        for (const auto &dir : dirs) {
            if (!dir)
                continue;
            for (const FolderEntry &listed : FolderEntry::list(*dir)) {
                const QString &entry = listed.name;
                if (hiddenNames().contains(entry))
                    continue;
                // Plain files and folders need no status query of their own.
                if (listed.kind == FolderEntry::Kind::File) {
                    fileNames.insert(entry);
                    continue;
                }
                if (listed.kind == FolderEntry::Kind::Folder) {
                    folderNames.insert(entry);
                    continue;
                }
                const QFileInfo info(*dir + QLatin1Char('/') + entry);
                if (!info.exists())
                    continue;
                if (!info.isDir()) {
                    // A link to a file outside the site is not listed: the
                    // browser would open a file that is none of the site's.
                    if (!info.isSymLink() || isInside(info.canonicalFilePath(), canonicalRoots))
                        fileNames.insert(entry);
                } else if (followable(info, chain)) {
                    folderNames.insert(entry);
                }
            }
        }

        QStringList sortedFolders(folderNames.cbegin(), folderNames.cend());
        QStringList sortedFiles(fileNames.cbegin(), fileNames.cend());
        std::sort(sortedFolders.begin(), sortedFolders.end(), TextOrder::localizedStandardLess);
        std::sort(sortedFiles.begin(), sortedFiles.end(), TextOrder::localizedStandardLess);

        Folder folder{name, path, {}, sortedFiles, ignored};
        for (const QString &child : sortedFolders) {
            const QString childPath = path.isEmpty() ? child : path + QLatin1Char('/') + child;
            const bool childIgnored = ignored || ignore.isIgnored(childPath, true);
            std::vector<std::optional<QString>> childDirs;
            qsizetype pushed = 0;
            for (const auto &dir : dirs) {
                std::optional<QString> childDir;
                if (dir) {
                    const QFileInfo info(*dir + QLatin1Char('/') + child);
                    if (info.exists() && info.isDir() && followable(info, chain)) {
                        childDir = info.filePath();
                        chain << info.canonicalFilePath();
                        ++pushed;
                    }
                }
                childDirs.push_back(childDir);
            }
            folder.folders.push_back(build(child, childPath, childIgnored, childDirs, chain));
            chain.remove(chain.size() - pushed, pushed);
        }
        return folder;
    }

    bool followable(const QFileInfo &info, const QStringList &chain) const
    {
        if (!info.isSymLink())
            return true;
        const QString target = info.canonicalFilePath();
        return !target.isEmpty() && isInside(target, canonicalRoots) && !chain.contains(target);
    }
};

} // namespace

qsizetype Folder::totalFiles() const
{
    qsizetype count = files.size();
    for (const Folder &folder : folders)
        count += folder.totalFiles();
    return count;
}

const QSet<QString> &hiddenNames()
{
    static const QSet<QString> names{".git", "node_modules", ".vercel",    ".netlify", ".output", ".DS_Store",
                                     "dist", ".astro",       ".ravelsund", ".idea",    ".vscode"};
    return names;
}

const QSet<QString> &textExtensions()
{
    static const QSet<QString> set{"astro",   "ts",   "tsx",   "mts",    "cts",        "js",  "jsx",      "mjs",
                                   "cjs",     "json", "jsonc", "json5",  "md",         "mdx", "markdown", "mdoc",
                                   "css",     "scss", "sass",  "less",   "html",       "htm", "svg",      "xml",
                                   "txt",     "yml",  "yaml",  "toml",   "csv",        "sh",  "zsh",      "env",
                                   "example", "map",  "vue",   "svelte", "webmanifest"};
    return set;
}

const QSet<QString> &binaryExtensions()
{
    static const QSet<QString> set{"png",   "jpg", "jpeg", "webp", "gif",  "avif", "ico", "heic", "pdf", "woff",
                                   "woff2", "ttf", "otf",  "mp4",  "webm", "mov",  "mp3", "zip",  "gz"};
    return set;
}

QString extension(const QString &name)
{
    return EntryFiles::extension(name).toLower();
}

Folder scan(const QStringList &roots, const GitIgnore &ignore)
{
    Walk walk{{}, ignore};
    std::vector<std::optional<QString>> dirs;
    QStringList chain;
    for (const QString &root : roots) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty()) {
            walk.canonicalRoots << canonical;
            chain << canonical;
        }
        dirs.push_back(root);
    }
    const QString name = roots.isEmpty() ? QString() : QFileInfo(QDir::cleanPath(roots.first())).fileName();
    return walk.build(name, QString(), false, dirs, chain);
}

QStringList allFiles(const Folder &folder)
{
    QStringList out;
    for (const QString &file : folder.files)
        out << (folder.path.isEmpty() ? file : folder.path + QLatin1Char('/') + file);
    for (const Folder &child : folder.folders)
        out << allFiles(child);
    return out;
}

bool isText(const QString &location)
{
    const QString ext = extension(location);
    if (textExtensions().contains(ext))
        return true;
    if (binaryExtensions().contains(ext))
        return false;
    // Folders, pipes and devices are never opened: reading a pipe could block.
    const QFileInfo info(location);
    if (!info.isFile())
        return false;
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.read(sniffBytes);
    if (file.error() != QFileDevice::NoError)
        bytes.clear();
    file.close();
    if (bytes.contains('\0'))
        return false;
    switch (checkUTF8(bytes)) {
    case UTF8::valid:
        return true;
    case UTF8::cutAtEnd:
        // Only the limit may cut a character; a file that ends mid-character
        // is not UTF-8.
        return bytes.size() == sniffBytes && info.size() > sniffBytes;
    case UTF8::invalid:
        break;
    }
    return false;
}

QString movedPath(const QString &path, const QString &from, const QString &to)
{
    if (path == from)
        return to;
    if (path.startsWith(from) && path.size() > from.size() && path.at(from.size()) == QLatin1Char('/'))
        return to + path.mid(from.size());
    return path;
}

bool differsOnlyInCase(const QString &a, const QString &b)
{
    return a != b && a.toLower() == b.toLower();
}

} // namespace Ravelsund::ProjectFiles

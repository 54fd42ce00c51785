#include "Foundation/SiteFiles.h"

#include "Foundation/FileError.h"
#include "Foundation/FolderEntry.h"
#include "Foundation/TextOrder.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace Ravelsund::SiteFiles {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SiteFiles", text);
}

QString quoted(const QString &path)
{
    return QStringLiteral("„") + path + QStringLiteral("“");
}

FileError outside(const QString &relative)
{
    return FileError(tr("%1 liegt nicht im Ordner der Site").arg(quoted(relative)));
}

// Where a write to `path` ends up when it follows links, as QSaveFile does;
// `path` itself when it is no link. Nothing for a loop.
std::optional<QString> followLinks(QString path)
{
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return std::nullopt;
}

} // namespace

bool hasParentComponent(QStringView path)
{
    for (const QStringView part : path.split(u'/')) {
        if (part == u"..")
            return true;
    }
    return false;
}

bool isConfinedRelative(QStringView path)
{
    return !path.isEmpty() && !path.startsWith(u'/') && !hasParentComponent(path);
}

bool isInside(const QString &canonicalRoot, const QString &canonicalPath)
{
    if (canonicalRoot.isEmpty() || canonicalPath.isEmpty())
        return false;
    if (canonicalPath == canonicalRoot)
        return true;
    const QString prefix = canonicalRoot.endsWith(u'/') ? canonicalRoot : canonicalRoot + u'/';
    return canonicalPath.startsWith(prefix);
}

QString writeTarget(const QString &siteRoot, const QString &relative)
{
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    if (!isConfinedRelative(relative) || root.isEmpty())
        throw outside(relative);
    const QString joined = QDir::cleanPath(root + u'/' + relative);
    if (joined == root)
        throw outside(relative);

    // The file as a write reaches it: through a link, to where it leads.
    const std::optional<QString> file = followLinks(joined);
    if (!file)
        throw outside(relative);
    const QFileInfo info(*file);
    const QString name = info.fileName();

    // The nearest folder above it that exists decides: below it there is
    // nothing yet that could lead elsewhere.
    QString folder = info.absolutePath();
    QString missing;
    while (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
        const QFileInfo above(folder);
        missing = missing.isEmpty() ? above.fileName() : above.fileName() + u'/' + missing;
        const QString parent = above.absolutePath();
        if (parent == folder)
            throw outside(relative);
        folder = parent;
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (!isInside(root, canonicalFolder))
        throw outside(relative);
    const QString parent = missing.isEmpty() ? canonicalFolder : canonicalFolder + u'/' + missing;
    const QString target = parent + u'/' + name;
    if (target == root)
        throw outside(relative);
    return target;
}

QString writeInside(const QString &siteRoot, const QString &relative, const QByteArray &bytes)
{
    const QString target = writeTarget(siteRoot, relative);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw FileError(tr("%1 ließ sich nicht speichern: Ordner %2 ließ sich nicht anlegen")
                            .arg(quoted(relative), quoted(folder)));
    QSaveFile file(target);
    // A link is resolved above; the target itself is written.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(tr("%1 ließ sich nicht speichern: %2").arg(quoted(relative), reason));
    }
    return target;
}

bool createInside(const QString &siteRoot, const QString &relative, const QByteArray &bytes)
{
    const QString target = writeTarget(siteRoot, relative);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw FileError(tr("%1 ließ sich nicht speichern: Ordner %2 ließ sich nicht anlegen")
                            .arg(quoted(relative), quoted(folder)));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            return false;
        throw FileError(tr("%1 ließ sich nicht speichern: %2").arg(quoted(relative), file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        throw FileError(tr("%1 ließ sich nicht speichern: %2").arg(quoted(relative), reason));
    }
    file.close();
    return true;
}

std::optional<QString> resolveInside(const QString &siteRoot, const QString &relative)
{
    if (!relative.isEmpty() && !isConfinedRelative(relative))
        return std::nullopt;
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    const QString joined = relative.isEmpty() ? siteRoot : QDir(siteRoot).filePath(relative);
    const QString target = QFileInfo(joined).canonicalFilePath();
    if (!isInside(root, target))
        return std::nullopt;
    return QDir::cleanPath(joined);
}

std::optional<QString> readUtf8(const QString &absolutePath)
{
    QFile file(absolutePath);
    if (QFileInfo(absolutePath).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeUtf8(bytes);
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readInside(const QString &siteRoot, const QString &relative)
{
    const std::optional<QString> path = resolveInside(siteRoot, relative);
    if (!path)
        return std::nullopt;
    return readUtf8(*path);
}

bool walkFiles(const QString &siteRoot, const QString &folder,
               const std::function<void(const QString &, const QString &)> &visit)
{
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    const QString start = QFileInfo(folder).canonicalFilePath();
    if (!isInside(root, start) || !QFileInfo(start).isDir())
        return false;
    if (!QDir(folder).isReadable())
        return false;

    QSet<QString> entered;
    std::function<void(const QString &, const QString &)> walk = [&](const QString &absolute, const QString &relative) {
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        if (entered.contains(canonical))
            return;
        entered.insert(canonical);
        std::vector<FolderEntry> entries = FolderEntry::list(absolute);
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry &a, const FolderEntry &b) { return TextOrder::codePointLess(a.name, b.name); });
        for (const FolderEntry &entry : entries) {
            const QString path = absolute + u'/' + entry.name;
            const QString relativePath = relative.isEmpty() ? entry.name : relative + u'/' + entry.name;
            switch (entry.kind) {
            case FolderEntry::Kind::File:
                visit(relativePath, path);
                break;
            case FolderEntry::Kind::Folder:
                walk(path, relativePath);
                break;
            case FolderEntry::Kind::Link: {
                const QFileInfo info(path);
                if (!isInside(root, info.canonicalFilePath()))
                    break; // a link that leads out of the site, or nowhere
                if (info.isDir())
                    walk(path, relativePath);
                else if (info.isFile())
                    visit(relativePath, path);
                break;
            }
            case FolderEntry::Kind::Other:
                break;
            }
        }
    };
    walk(QDir::cleanPath(folder), QString());
    return true;
}

} // namespace Ravelsund::SiteFiles

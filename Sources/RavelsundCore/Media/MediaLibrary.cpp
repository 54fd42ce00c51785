#include "Media/MediaLibrary.h"

#include "EntryDocuments/RelativeFiles.h"
#include "Foundation/FolderEntry.h"
#include "Foundation/SafeRegex.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/Glob.h"
#include "ProjectModel/PathText.h"
#include "SiteStructure/PercentDecoding.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <set>

namespace Ravelsund::MediaLibrary {

namespace {

const QSet<QString> &extensionSet()
{
    static const QSet<QString> set(extensions().cbegin(), extensions().cend());
    return set;
}

const QSet<QString> &imageSet()
{
    static const QSet<QString> set(extensions().cbegin(), extensions().cbegin() + 12);
    return set;
}

QString lowerExtension(const QString &name)
{
    return PathText::pathExtension(PathText::lastComponent(name)).toLower();
}

// Walks one folder from its listing, which tells each name's kind, so
// nothing is stat()ed unless the file system leaves the kind out. Links are
// never followed; hidden and skipped names are never entered.
void walk(const QString &absolute, const QString &sitePath, std::vector<File> &files)
{
    for (const FolderEntry &entry : FolderEntry::list(absolute)) {
        if (entry.name.startsWith(u'.') || skippedFolders().contains(entry.name))
            continue;
        if (entry.kind == FolderEntry::Kind::Folder)
            walk(absolute + u'/' + entry.name, sitePath + u'/' + entry.name, files);
        else if (entry.kind == FolderEntry::Kind::File && extensionSet().contains(lowerExtension(entry.name)))
            files.push_back({sitePath + u'/' + entry.name});
    }
}

// The public file a site address names under the base path.
std::optional<QString> publicFile(const QString &target, const QString &base)
{
    if (!target.startsWith(u'/') || target.startsWith(QLatin1String("//")))
        return std::nullopt;
    QString path = target;
    const auto cut = std::find_if(path.cbegin(), path.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    path.truncate(cut - path.cbegin());
    if (path.contains(u'%'))
        path = removingPercentEncoding(path).value_or(path);
    if (!base.isEmpty()) {
        if (!path.startsWith(base + u'/'))
            return std::nullopt;
        path = path.mid(base.size());
    }
    const QStringList pieces = PathText::pieces(path);
    if (pieces.isEmpty() || pieces.contains(QStringLiteral("..")) || pieces.contains(QStringLiteral(".")))
        return std::nullopt;
    return QStringLiteral("public/") + pieces.join(u'/');
}

bool acceptableFolder(const QString &folder)
{
    const QStringList pieces = PathText::pieces(folder);
    if (pieces.isEmpty() || (pieces.first() != u"src" && pieces.first() != u"public"))
        return false;
    for (const QString &piece : pieces)
        if (piece == u".." || piece.startsWith(u'.'))
            return false;
    return true;
}

QStringList sortedCodePoints(const std::set<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), TextOrder::codePointLess);
    return list;
}

} // namespace

const QStringList &extensions()
{
    static const QStringList list{"png", "jpg", "jpeg", "webp", "avif", "gif", "svg", "ico", "heic", "tif", "tiff",
                                  "bmp", "mp4", "webm", "mov", "m4v", "mp3", "m4a", "ogg", "wav", "pdf"};
    return list;
}

const QStringList &skippedFolders()
{
    static const QStringList list{"node_modules", ".git", "dist", ".astro", ".ravelsund"};
    return list;
}

QString File::name() const
{
    return PathText::lastComponent(path);
}

bool File::isImage() const
{
    return imageSet().contains(lowerExtension(path));
}

bool isMedia(const QString &name)
{
    return extensionSet().contains(lowerExtension(name));
}

std::vector<File> scan(const QString &siteRoot, const QStringList &exclude)
{
    std::vector<File> files;
    for (const QString &root : {QStringLiteral("src"), QStringLiteral("public")}) {
        const QFileInfo info(siteRoot + u'/' + root);
        if (info.isDir() && !info.isSymLink())
            walk(info.filePath(), root, files);
    }
    std::vector<QRegularExpression> patterns;
    for (const QString &pattern : exclude) {
        QRegularExpression expression(QStringLiteral("\\A(?:") + Glob::regexSource(pattern) + QStringLiteral(")\\z"));
        if (expression.isValid())
            patterns.push_back(expression);
    }
    if (!patterns.empty()) {
        std::erase_if(files, [&](const File &file) {
            return std::any_of(patterns.begin(), patterns.end(),
                               [&](const QRegularExpression &p) { return p.match(file.path).hasMatch(); });
        });
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const File &a, const File &b) { return TextOrder::localizedStandardLess(a.path, b.path); });
    return files;
}

QString reference(const QString &mediaPath, const QString &entryPath, const QString &base)
{
    if (mediaPath.startsWith(QLatin1String("public/")))
        return base + u'/' + mediaPath.mid(7);
    QStringList entryFolder = PathText::pieces(entryPath);
    if (!entryFolder.isEmpty())
        entryFolder.removeLast();
    const QStringList file = PathText::pieces(mediaPath);
    qsizetype common = 0;
    while (common < entryFolder.size() && common < file.size() - 1 && entryFolder[common] == file[common])
        ++common;
    const QStringList rest = file.mid(common);
    if (entryFolder.size() > common) {
        QStringList steps;
        for (qsizetype i = common; i < entryFolder.size(); ++i)
            steps << QStringLiteral("..");
        return (steps + rest).join(u'/');
    }
    return QStringLiteral("./") + rest.join(u'/');
}

bool mayNameMedia(const QString &target)
{
    // Most targets of an entry are pages and texts.
    const auto cut = std::find_if(target.cbegin(), target.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    const QStringView written = QStringView(target).left(cut - target.cbegin());
    if (written.contains(u'%'))
        return true;
    const qsizetype slash = written.lastIndexOf(u'/');
    const QStringView name = written.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && extensionSet().contains(name.mid(dot + 1).toString().toLower());
}

std::optional<QString> file(const QString &target, const QString &entryPath, const QString &base)
{
    if (!mayNameMedia(target))
        return std::nullopt;
    std::optional<QString> path;
    if (const std::optional<QString> relative = RelativeFiles::relativePath(target))
        path = RelativeFiles::resolve(*relative, entryPath);
    if (!path)
        path = publicFile(target, base);
    if (!path || !isMedia(*path))
        return std::nullopt;
    return path;
}

std::map<QString, QStringList> usage(const std::vector<EntryTargets> &entries, const QString &base)
{
    std::map<QString, std::set<QString>> found;
    for (const auto &[entry, targets] : entries)
        for (const QString &target : targets)
            if (const std::optional<QString> path = file(target, entry, base))
                found[*path].insert(entry);
    std::map<QString, QStringList> result;
    for (const auto &[path, users] : found)
        result.emplace(path, sortedCodePoints(users));
    return result;
}

std::map<QString, QStringList> altTexts(const std::vector<EntryMentions> &entries, const QString &base)
{
    std::map<QString, std::set<QString>> found;
    for (const auto &[entry, mentions] : entries)
        for (const Mention &mention : mentions)
            if (mention.alt)
                if (const std::optional<QString> path = file(mention.target, entry, base))
                    found[*path].insert(*mention.alt);
    std::map<QString, QStringList> result;
    for (const auto &[path, texts] : found)
        result.emplace(path, sortedCodePoints(texts));
    return result;
}

QString folder(const QString &path)
{
    QStringList pieces = PathText::pieces(path);
    if (!pieces.isEmpty())
        pieces.removeLast();
    return pieces.join(u'/');
}

std::vector<Subfolder> subfolders(const QString &folder, const std::vector<File> &files)
{
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    std::map<QString, int> counts;
    for (const File &file : files) {
        if (!file.path.startsWith(prefix))
            continue;
        const QStringList rest = PathText::pieces(file.path.mid(prefix.size()));
        if (rest.size() >= 2)
            ++counts[rest.first()];
    }
    std::vector<Subfolder> result;
    for (const auto &[name, count] : counts)
        result.push_back({name, prefix + name, count});
    std::stable_sort(result.begin(), result.end(), [](const Subfolder &a, const Subfolder &b) {
        return TextOrder::localizedStandardLess(a.name, b.name);
    });
    return result;
}

QString uploadFolder(const QString &open, const std::optional<QString> &configured, bool hasSrcAssets)
{
    if (acceptableFolder(open))
        return open;
    if (configured && acceptableFolder(*configured))
        return *configured;
    return hasSrcAssets ? QStringLiteral("src/assets") : QStringLiteral("public");
}

std::optional<QString> importFolder(const ProjectConfig::Media &media, const QString &siteRoot)
{
    const std::optional<QString> folder = media.importFolder();
    if (!folder || !acceptableFolder(*folder))
        return std::nullopt;
    // The part of the folder that exists must not lead out of the site.
    QStringList pieces = PathText::pieces(*folder);
    while (!pieces.isEmpty()) {
        const QString existing = pieces.join(u'/');
        if (QFileInfo(siteRoot + u'/' + existing).exists() || QFileInfo(siteRoot + u'/' + existing).isSymLink()) {
            const std::optional<QString> inside = SiteFiles::resolveInside(siteRoot, existing);
            if (!inside || !QFileInfo(*inside).isDir())
                return std::nullopt;
            break;
        }
        pieces.removeLast();
    }
    return folder;
}

} // namespace Ravelsund::MediaLibrary

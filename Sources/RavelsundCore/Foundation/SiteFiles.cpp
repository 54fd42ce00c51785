#include "Foundation/SiteFiles.h"

#include "Foundation/TextOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace Ravelsund::SiteFiles {

namespace {

bool isInside(const QString &canonicalRoot, const QString &canonicalPath)
{
    if (canonicalRoot.isEmpty() || canonicalPath.isEmpty())
        return false;
    if (canonicalPath == canonicalRoot)
        return true;
    const QString prefix = canonicalRoot.endsWith(u'/') ? canonicalRoot : canonicalRoot + u'/';
    return canonicalPath.startsWith(prefix);
}

} // namespace

bool isConfinedRelative(QStringView path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    for (const QStringView part : path.split(u'/')) {
        if (part == u"..")
            return false;
    }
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
        QStringList names =
            QDir(absolute).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(), TextOrder::codePointLess);
        for (const QString &name : names) {
            const QString path = absolute + u'/' + name;
            const QString relativePath = relative.isEmpty() ? name : relative + u'/' + name;
            const QFileInfo info(path);
            if (info.isSymLink() && !isInside(root, info.canonicalFilePath()))
                continue; // a link that leads out of the site, or nowhere
            if (info.isDir())
                walk(path, relativePath);
            else if (info.isFile())
                visit(relativePath, path);
        }
    };
    walk(QDir::cleanPath(folder), QString());
    return true;
}

} // namespace Ravelsund::SiteFiles

#include "Assistant/SiteFingerprint.h"

#include "Foundation/SiteWalk.h"
#include "ProjectModel/PathText.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool isMedia(const QString &extension)
{
    static const QStringList media{"png",  "jpg",  "jpeg", "gif", "webp", "avif",  "svg", "ico", "bmp", "tif",
                                   "tiff", "heic", "heif", "mp4", "webm", "mov",   "m4v", "mp3", "wav", "ogg",
                                   "oga",  "flac", "m4a",  "pdf", "woff", "woff2", "ttf", "otf", "eot"};
    return media.contains(extension);
}

} // namespace

bool SiteFingerprint::counts(const QString &relativePath)
{
    // Astro writes these anew before it loads anything of them (sync, check,
    // build and the development server all begin so); nothing the agent runs
    // unasked loads the build output.
    if (relativePath.startsWith(QLatin1String(".astro/")) || relativePath.startsWith(QLatin1String("dist/")))
        return false;
    const QString name = PathText::lastComponent(relativePath);
    const QString extension = PathText::pathExtension(name).toLower();
    if (isMedia(extension))
        return false;
    // Hidden files are the tools' settings (.npmrc, .postcssrc.json, …).
    if (name.startsWith(u'.'))
        return true;
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return false;
    // Data files are content only where the site keeps its content; the
    // same formats elsewhere are the tools' configuration. package.json and
    // the TypeScript configurations are read wherever they lie.
    static const QStringList data{"json", "yaml", "yml", "toml"};
    const bool inContent =
        relativePath.startsWith(QLatin1String("src/content/")) || relativePath.startsWith(QLatin1String("src/data/"));
    if (inContent && data.contains(extension))
        return name == QLatin1String("package.json") || name.startsWith(QLatin1String("tsconfig")) ||
               name.startsWith(QLatin1String("jsconfig"));
    return true;
}

SiteFingerprint::Entry SiteFingerprint::entry(const QString &root, const QString &path, bool link, const Entry *known)
{
    Entry result;
    result.path = path;
    const QByteArray location = QFile::encodeName(root + u'/' + path);
    if (link) {
        char target[4096];
        const ssize_t length = ::readlink(location.constData(), target, sizeof target);
        if (length > 0)
            result.link = QByteArray(target, qsizetype(length));
    }
    struct stat info;
    if (::stat(location.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // Nothing to read behind the name (a dangling link, a link to a
        // folder, a socket): its name and where it leads are the fingerprint.
        return result;
    }
    result.device = quint64(info.st_dev);
    result.inode = quint64(info.st_ino);
    result.size = qint64(info.st_size);
    result.modified = nanoseconds(info.st_mtim);
    result.changed = nanoseconds(info.st_ctim);
    if (known && known->device == result.device && known->inode == result.inode && known->size == result.size &&
        known->modified == result.modified && known->changed == result.changed && known->link == result.link) {
        result.hash = known->hash;
        return result;
    }
    QFile file(QFile::decodeName(location));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
        result.hash = hash.result();
    else
        result.hash = QByteArrayLiteral("?");
    return result;
}

SiteFingerprint SiteFingerprint::take(const QString &root)
{
    return take(SiteWalk::of(root));
}

SiteFingerprint SiteFingerprint::take(const SiteWalk &walk)
{
    SiteFingerprint fingerprint;
    for (const SiteWalk::File &file : walk.files()) {
        if (counts(file.path))
            fingerprint.m_entries.push_back(entry(walk.root(), file.path, file.link, nullptr));
    }
    return fingerprint;
}

bool SiteFingerprint::changedIn(const QString &root) const
{
    return changedIn(SiteWalk::of(root));
}

bool SiteFingerprint::changedIn(const SiteWalk &walk) const
{
    // Both lists are in path order: a name that appeared or went shows as
    // a difference at its place.
    auto known = m_entries.begin();
    for (const SiteWalk::File &file : walk.files()) {
        if (!counts(file.path))
            continue;
        if (known == m_entries.end() || known->path != file.path)
            return true;
        const Entry now = entry(walk.root(), file.path, file.link, &*known);
        if (now.hash != known->hash || now.link != known->link || (now.size < 0) != (known->size < 0))
            return true;
        ++known;
    }
    return known != m_entries.end();
}

QByteArray SiteFingerprint::digest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Entry &entry : m_entries) {
        hash.addData(entry.path.toUtf8() + '\0');
        hash.addData(entry.link + '\0');
        hash.addData(entry.hash + '\0');
    }
    return hash.result();
}

} // namespace Ravelsund

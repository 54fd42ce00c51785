/*
 * Describes a file's state by the SHA-256 hash and size of its bytes and its modification time in
 * UTC.
 */
#include "Foundation/FileRevision.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace Ravelsund {

FileRevision FileRevision::of(const QByteArray &bytes, const QString &absolute)
{
    FileRevision revision;
    revision.hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    revision.size = bytes.size();
    const QFileInfo info(absolute);
    // The time comes from the disk, not from the bytes, and stays unset when no file exists there.
    if (info.exists())
        revision.changed = info.lastModified().toUTC();
    return revision;
}

std::optional<FileRevision> FileRevision::read(const QString &absolute)
{
    QFile file(absolute);
    if (QFileInfo(absolute).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() may return partial data after an error, which would hash as different content.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return of(bytes, absolute);
}

} // namespace Ravelsund

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Ravelsund {

// One version of a file as the application read or wrote it: a hash of its
// bytes, their number and the file's change time. Two revisions are the same
// version when their contents are (a file touched without a change is no
// other version); the change time tells a watcher cheaply that something
// happened.
struct FileRevision
{
    QByteArray hash; // SHA-256 of the bytes
    qint64 size = 0;
    QDateTime changed; // UTC; invalid when the file could not be asked

    // The revision of bytes just read from, or written to, the file at
    // `absolute` (its change time is asked now).
    static FileRevision of(const QByteArray &bytes, const QString &absolute);
    // The file's present revision; nothing when it cannot be read.
    static std::optional<FileRevision> read(const QString &absolute);

    bool sameContent(const FileRevision &other) const { return size == other.size && hash == other.hash; }

    friend bool operator==(const FileRevision &, const FileRevision &) = default;
};

} // namespace Ravelsund

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Ravelsund::Testing {

// A line of /proc/self/status in KiB ("VmRSS", "RssAnon", "RssFile"); 0 when
// it is missing.
inline qint64 statusKiB(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The process's resident memory in KiB.
inline qint64 residentKiB()
{
    return statusKiB("VmRSS");
}

} // namespace Ravelsund::Testing

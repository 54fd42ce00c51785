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

// The high-water mark of the process's resident memory in KiB, since the
// process started or the mark was last reset.
inline qint64 peakKiB()
{
    return statusKiB("VmHWM");
}

// Starts the high-water mark afresh at the memory resident now.
inline void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace Ravelsund::Testing

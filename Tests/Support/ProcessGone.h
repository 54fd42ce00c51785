#pragma once

#include <QFile>

#include <csignal>
#include <sys/types.h>

namespace Ravelsund::Testing {

// The process has ended: it no longer exists, or only as a zombie nobody
// has reaped yet (a container's first process may never reap it).
inline bool processGone(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && (text.at(close + 2) == 'Z' || text.at(close + 2) == 'X');
}

} // namespace Ravelsund::Testing

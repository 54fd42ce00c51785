#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Ravelsund {

// Turns the byte stream of a child process into whole text lines: a UTF-8
// sequence cut at the end of a read waits for the next read, and a line is
// handed out only once its line end has arrived. A read whose complete part
// is not valid UTF-8 is dropped as a whole. A line longer than lineBound (4 Ki
// characters, more than a log line is ever read)
// keeps its first characters and "…"; the rest up to its line end goes.
class DuvadidOutput
{
public:
    static constexpr qsizetype lineBound = 4 * 1024;

    // The lines completed by this read.
    QStringList feed(const QByteArray &bytes);
    // The rest at the end of the stream: the last line without a line end.
    QStringList finish();

private:
    QString take();

    QByteArray m_pendingBytes;
    QString m_line;
    bool m_cut = false;
};

} // namespace Ravelsund

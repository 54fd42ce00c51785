#pragma once

#include "Assistant/ClaudeEvent.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace Ravelsund {

inline void PrintTo(const ClaudeEvent &event, std::ostream *os)
{
    *os << event.describe().toStdString();
}

namespace Testing {

// Writes a file below root, creating its folders.
inline void writeFile(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline QString fixturePath(const QString &relative)
{
    return QStringLiteral(RAVELSUND_FIXTURES_DIR "/") + relative;
}

} // namespace Testing
} // namespace Ravelsund

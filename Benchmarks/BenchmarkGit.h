#pragma once

// The git program, for benchmarks that set the application's road beside it.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace BenchmarkGit {

// The git program in `folder`, waited for as long as it takes (a push of
// 150 MB on a loaded machine may take minutes); its exit status, -1 when it
// did not end by itself.
inline int runGit(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), arguments);
    if (!process.waitForFinished(-1))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace BenchmarkGit

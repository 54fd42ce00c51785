#pragma once

// The git program, for benchmarks that set the application's road beside it.
#include <QDir>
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

// An empty bare repository on main, `name` (as "anna/verein.git") below
// `root`; whether it was made.
inline bool makeBareRepository(const QString &root, const QString &name)
{
    QDir().mkpath(root + QLatin1Char('/') + name);
    return runGit(root, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"),
                         QStringLiteral("main"), name})
           == 0;
}

// "git push" of the site's main to `address` (a folder or a server's
// address); whether it went up.
inline bool pushMain(const QString &site, const QString &address)
{
    return runGit(site, {QStringLiteral("push"), QStringLiteral("-q"), address, QStringLiteral("main")}) == 0;
}

} // namespace BenchmarkGit

/*
 * Runs the installed git as a child process and lays out files and repositories on disk for tests.
 * Each git command goes through gitStatus, which fixes the environment and collects the output;
 * git adds the expectation that the exit code is 0, and makeBareWithCommit chains git and
 * writeFile. Nothing is kept in memory between calls: what one step leaves for the next lies in
 * the folders.
 */
#include "GitTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Ravelsund::Testing {

int gitStatus(const QString &folder, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("test@example.invalid"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("test@example.invalid"));
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // Without this, git would wait at the terminal for a user name or password; with 0 it fails
    // instead.
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    process.setProcessEnvironment(env);
    // Error output joins the normal output, so the failure message in git() shows what git
    // complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("git"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main")} + arguments);
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // A crashed git has no usable exit code; -1 makes git() fail for it too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString git(const QString &folder, const QStringList &arguments)
{
    QString output;
    const int status = gitStatus(folder, arguments, &output);
    EXPECT_EQ(status, 0) << "git " << arguments.join(' ').toStdString() << ": " << output.toStdString();
    return output.trimmed();
}

void writeFile(const QString &folder, const QString &relativePath, const QByteArray &content)
{
    const QString path = folder + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves only this function; the caller runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

QByteArray readFile(const QString &folder, const QString &relativePath)
{
    QFile file(folder + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void makeBareWithCommit(const QString &bareFolder, const QString &branch,
                        const QList<std::pair<QString, QByteArray>> &files)
{
    QDir().mkpath(bareFolder);
    // Both repositories start on the same branch name, so the bare one's HEAD names the branch
    // pushed below.
    git(bareFolder, {QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("-b"), branch});
    QTemporaryDir work;
    git(work.path(), {QStringLiteral("init"), QStringLiteral("-b"), branch});
    for (const auto &[path, content] : files)
        writeFile(work.path(), path, content);
    git(work.path(), {QStringLiteral("add"), QStringLiteral("-A")});
    git(work.path(), {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("Anfang")});
    git(work.path(), {QStringLiteral("push"), bareFolder, branch});
}

} // namespace Ravelsund::Testing

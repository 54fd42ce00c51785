#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Ravelsund::Testing {

// Runs the real `git` in `folder` with a fixed identity; fails the current
// test (and returns the output so far) when git exits with an error.
QString git(const QString &folder, const QStringList &arguments);
// Like git() but returns the exit code and leaves judging it to the caller.
int gitStatus(const QString &folder, const QStringList &arguments, QString *output = nullptr);

// Writes `content` to folder/relativePath, creating parent folders.
void writeFile(const QString &folder, const QString &relativePath, const QByteArray &content);
QByteArray readFile(const QString &folder, const QString &relativePath);

// A bare repository at `folder` holding one commit on `branch` with the
// given files (path → content), made through a throw-away clone.
void makeBareWithCommit(const QString &bareFolder, const QString &branch,
                        const QList<std::pair<QString, QByteArray>> &files);

} // namespace Ravelsund::Testing

/*
 * Gives tests a throwaway site on disk, deleted together with the object that owns it.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A site folder in a temporary directory, filled file by file.
class SiteFolder
{
public:
    QString root() const { return m_dir.path(); }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = QDir(root()).filePath(relative);
        // QFile creates no folders, so the parent must exist before the file is opened.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT_TRUE leaves only this function, and the calling test runs on after a failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
    }

    void mkdir(const QString &relative) const { QDir(root()).mkpath(relative); }

private:
    QTemporaryDir m_dir;
};

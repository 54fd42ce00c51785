#pragma once

#include "Components/ComponentTransferSheet.h"
#include "Model/SiteFixture.h"
#include "Preview/StandInTools.h"
#include "Support/AwaitTask.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

// Lists of texts in failure messages as text.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "{\"" << list.join("\", \"").toStdString() << "\"}";
}

namespace Ravelsund::Testing {

inline QString componentFixture(const QString &name)
{
    return QStringLiteral(RAVELSUND_FIXTURES_DIR "/Components/") + name;
}

inline void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// A component library (a copy of the fixture library, or an empty folder
// not yet made) named in the settings, and a copy of the fixture site whose
// src/components the library takes components from.
class TransferFixture : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        m_library = m_folder.filePath("Bibliothek");
        QSettings().setValue("components.library", m_library);
        m_source = m_folder.filePath("quelle");
        copyTree(componentFixture("site"), m_source);
    }

    void useFixtureLibrary() { copyTree(componentFixture("library"), m_library); }

    static QStringList paths(const std::vector<ComponentInfo> &components)
    {
        QStringList list;
        for (const ComponentInfo &info : components)
            list << info.path;
        return list;
    }

    static std::vector<std::pair<QString, ComponentCopyPlan::Status>> items(const ComponentTransferSheet &sheet)
    {
        std::vector<std::pair<QString, ComponentCopyPlan::Status>> list;
        if (sheet.plan())
            for (const ComponentCopyPlan::Item &item : sheet.plan()->items)
                list.emplace_back(item.path, item.status);
        return list;
    }

    QString m_library;
    QString m_source;
};

// A stand-in "npm" (and "pnpm") first on the search path that writes each argument it
// was called with on a line of its own, prints a line and ends as
// STANDIN_NPM says ("fail": status 1, "missing": 127 as for a program the
// shell cannot find, "wait": until released).
class RecordingNpm
{
public:
    RecordingNpm()
    {
        m_previous = qgetenv("RAVELSUND_TEST_PATH");
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(m_bin.path()));
        qputenv("STANDIN_RECORD", QFile::encodeName(m_record.path()));
        qputenv("STANDIN_NPM", "ok");
        const QByteArray script = QByteArrayLiteral(R"(#!/bin/bash
printf '%s\n' "$@" > "$STANDIN_RECORD/args"
pwd > "$STANDIN_RECORD/folder"
echo "added 1 package in 1s"
case "$STANDIN_NPM" in
  wait) while [ ! -e "$STANDIN_RECORD/release" ]; do sleep 0.05; done ;;
  fail) echo "npm ERR! 404 Not Found"; exit 1 ;;
  missing) exit 127 ;;
  many) for i in $(seq 1 38); do echo "Zeile $i"; done ;;
esac
exit 0
)");
        // pnpm stands in the same way, for sites whose lockfile is its own.
        for (const char *name : {"npm", "pnpm"})
            writeScript(m_bin.filePath(name), script);
    }
    ~RecordingNpm()
    {
        if (m_previous.isNull())
            qunsetenv("RAVELSUND_TEST_PATH");
        else
            qputenv("RAVELSUND_TEST_PATH", m_previous);
    }

    // The arguments of the last call; empty when npm was not called.
    QStringList arguments() const
    {
        const QString text = QString::fromUtf8(fileBytes(m_record.filePath("args")));
        return text.isEmpty() ? QStringList() : text.chopped(1).split(u'\n');
    }
    QString folder() const { return QString::fromUtf8(fileBytes(m_record.filePath("folder"))).trimmed(); }
    void release() const { writeFile(m_record.filePath("release"), "go"); }

private:
    QTemporaryDir m_bin;
    QTemporaryDir m_record;
    QByteArray m_previous;
};

} // namespace Ravelsund::Testing

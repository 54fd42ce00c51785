#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

// A throw-away HOME for git: its own ~/.gitconfig, no system configuration,
// so tests never see or touch the user's real credentials.
class TemporaryGitHome
{
public:
    TemporaryGitHome()
        : m_oldHome(qgetenv("HOME")), m_oldNoSystem(qgetenv("GIT_CONFIG_NOSYSTEM")),
          m_oldXdgConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/.config").toUtf8());
        qputenv("RAVELSUND_HELPER_RECORD", recordPath().toUtf8());
    }
    ~TemporaryGitHome()
    {
        qputenv("HOME", m_oldHome);
        qputenv("GIT_CONFIG_NOSYSTEM", m_oldNoSystem);
        qputenv("XDG_CONFIG_HOME", m_oldXdgConfig);
        qunsetenv("RAVELSUND_HELPER_RECORD");
    }

    QString path() const { return m_dir.path(); }
    QString recordPath() const { return m_dir.path() + "/helper-record.txt"; }

    // Writes ~/.gitconfig with these credential helper lines.
    void setHelpers(const QStringList &helpers) const
    {
        QFile file(m_dir.path() + "/.gitconfig");
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out << "[credential]\n";
        for (const QString &helper : helpers)
            out << "\thelper = " << helper << "\n";
    }

    // A helper script that records each call (action, user name and a hash of
    // the password, never the password) and answers "get" with the given lines.
    QString writeHelper(const QString &name, const QString &answer, const QString &extra = {}) const
    {
        const QString path = m_dir.path() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out << "#!/bin/sh\n"
            << "input=$(cat)\n"
            << "user=$(printf '%s\\n' \"$input\" | sed -n 's/^username=//p')\n"
            << "pass=$(printf '%s\\n' \"$input\" | sed -n 's/^password=//p')\n"
            << "url=$(printf '%s\\n' \"$input\" | sed -n 's/^url=//p;s/^host=//p' | head -n1)\n"
            << "echo \"$1 user=$user pass=$(printf %s \"$pass\" | sha256sum | cut -c1-12)\" >> "
               "\"$RAVELSUND_HELPER_RECORD\"\n"
            << extra << "\n"
            << "if [ \"$1\" = get ]; then printf '" << answer << "'; fi\n";
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QStringList recorded() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static QString hashOf(const QString &password)
    {
        QProcess p;
        p.start("sh", {"-c", "printf %s \"$0\" | sha256sum | cut -c1-12", password});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldNoSystem;
    QByteArray m_oldXdgConfig;
};

#include "Assistant/ACPAgent.h"

#include "Assistant/ClaudeCode.h"
#include "Foundation/FileError.h"
#include "Foundation/ResourceBundle.h"
#include "Tooling/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace Ravelsund::ACPAgent {

namespace {

constexpr qsizetype keptLines = 8;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString bundled(const QString &name)
{
    const QString bundle = ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundDuvadid.bundle"));
    if (bundle.isEmpty())
        return QString();
    const QString path = bundle + QStringLiteral("/Agent/") + name;
    return QFileInfo::exists(path) ? path : QString();
}

void copyInto(const QString &source, const QString &target)
{
    const QByteArray bytes = readAll(source);
    QSaveFile file(target);
    if (source.isEmpty() || bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        throw FileError(QCoreApplication::translate("ACPAgent", "%1 lässt sich nicht schreiben")
                            .arg(QDir::toNativeSeparators(target)));
    }
}

} // namespace

QString packageName()
{
    return QStringLiteral("@agentclientprotocol/claude-agent-acp");
}

QString version()
{
    return QStringLiteral("0.101.0");
}

int requiredNodeMajor()
{
    return 22;
}

QString folderSettingsKey()
{
    return QStringLiteral("claude.agentFolder");
}

QString folder()
{
    const QString stored = QSettings().value(folderSettingsKey()).toString();
    if (!stored.isEmpty())
        return stored;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/RavelsundDuvadid/Agent");
}

QString bundledManifest()
{
    return bundled(QStringLiteral("package.json"));
}

QString bundledLockfile()
{
    return bundled(QStringLiteral("package-lock.json"));
}

QString program(const QString &folder)
{
    return folder + QStringLiteral("/node_modules/.bin/claude-agent-acp");
}

bool isInstalled(const QString &folder)
{
    const QString lock = bundledLockfile();
    if (lock.isEmpty())
        return false;
    const QByteArray expected = readAll(lock);
    if (expected.isEmpty() || readAll(folder + QStringLiteral("/package-lock.json")) != expected)
        return false;
    const QFileInfo agent(program(folder));
    return agent.isFile() && agent.isExecutable();
}

int nodeMajor(const QString &versionLine)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*v?(\\d+)\\."));
    const QRegularExpressionMatch match = pattern.match(versionLine);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QCoro::Task<InstallResult> install(QString folder, std::stop_token stop)
{
    if (!QDir().mkpath(folder))
        throw FileError(QCoreApplication::translate("ACPAgent", "%1 lässt sich nicht anlegen")
                            .arg(QDir::toNativeSeparators(folder)));
    const QString lock = folder + QStringLiteral("/package-lock.json");
    copyInto(bundledManifest(), folder + QStringLiteral("/package.json"));
    copyInto(bundledLockfile(), lock);

    InstallResult result;
    QCoro::Task<int> running = Shell::run(QStringLiteral("npm ci --no-audit --no-fund"), folder,
                                          ClaudeCode::environment(QProcessEnvironment::systemEnvironment()),
                                          [&result](const QString &line) {
                                              result.lastLines << line;
                                              if (result.lastLines.size() > keptLines)
                                                  result.lastLines.removeFirst();
                                          },
                                          std::move(stop));
    result.status = co_await std::move(running);
    if (result.status != 0)
        QFile::remove(lock);
    co_return result;
}

} // namespace Ravelsund::ACPAgent

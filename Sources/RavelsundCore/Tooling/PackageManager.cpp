#include "Tooling/PackageManager.h"

#include "ProjectModel/JSONValue.h"
#include "Tooling/InstallFailure.h"
#include "Tooling/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PackageManager", text);
}

// "packageManager": "pnpm@9.15.4+sha512.…" → pnpm, 9.15.4.
std::optional<std::pair<QString, QString>> declaredManager(const QString &siteRoot)
{
    QFile file(siteRoot + QLatin1String("/package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JSONValue> package = JSONValue::tryParse(file.readAll());
    if (!package || !package->isObject())
        return std::nullopt;
    const JSONValue *field = package->find(QStringLiteral("packageManager"));
    const std::optional<QString> text = field ? field->stringValue() : std::nullopt;
    if (!text)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^(npm|pnpm|yarn)@([0-9][0-9A-Za-z.\\-]*)"));
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair(match.captured(1), match.captured(2));
}

} // namespace

PackageManager PackageManager::of(const QString &siteRoot)
{
    PackageManager manager;
    const auto has = [&](const char *name) { return QFileInfo::exists(siteRoot + u'/' + QLatin1String(name)); };
    const std::optional<std::pair<QString, QString>> declared = declaredManager(siteRoot);
    if (has("pnpm-lock.yaml")) {
        manager.kind = Kind::pnpm;
        manager.lockfile = QStringLiteral("pnpm-lock.yaml");
    } else if (has("yarn.lock")) {
        manager.kind = Kind::yarn;
        manager.lockfile = QStringLiteral("yarn.lock");
    } else if (has("package-lock.json")) {
        manager.lockfile = QStringLiteral("package-lock.json");
    } else if (has("npm-shrinkwrap.json")) {
        manager.lockfile = QStringLiteral("npm-shrinkwrap.json");
    } else if (declared) {
        manager.kind = declared->first == QLatin1String("pnpm")   ? Kind::pnpm
                       : declared->first == QLatin1String("yarn") ? Kind::yarn
                                                                  : Kind::npm;
    }
    if (declared && declared->first == manager.name())
        manager.pinned = declared->second;
    if (manager.kind == Kind::yarn)
        manager.modernYarn = has(".yarnrc.yml") || (manager.pinned && !manager.pinned->startsWith(QLatin1String("1.")));
    return manager;
}

QString PackageManager::name() const
{
    switch (kind) {
    case Kind::pnpm:
        return QStringLiteral("pnpm");
    case Kind::yarn:
        return QStringLiteral("yarn");
    case Kind::npm:
        break;
    }
    return QStringLiteral("npm");
}

QString PackageManager::installArguments() const
{
    if (!lockfile)
        return QStringLiteral("install");
    switch (kind) {
    case Kind::pnpm:
        return QStringLiteral("install --frozen-lockfile");
    case Kind::yarn:
        return modernYarn ? QStringLiteral("install --immutable") : QStringLiteral("install --frozen-lockfile");
    case Kind::npm:
        break;
    }
    return QStringLiteral("ci");
}

QString PackageManager::addArguments() const
{
    return kind == Kind::npm ? QStringLiteral("install --") : QStringLiteral("add");
}

QString PackageManager::runArguments(const QString &script) const
{
    return QStringLiteral("run ") + script;
}

QCoro::Task<std::optional<QString>> PackageManager::program(QString folder, std::stop_token stop) const
{
    if (kind == Kind::npm)
        co_return QStringLiteral("npm");
    const QString own = name();
    // "command -v" reads the same in the POSIX shells and in fish.
    auto asking = Shell::output(QStringLiteral("command -v ") + own, folder, stop);
    const std::pair<int, QString> found = co_await asking;
    if (found.first == 0 && !found.second.trimmed().isEmpty())
        co_return own;
    auto askingCorepack = Shell::output(QStringLiteral("command -v corepack"), folder, stop);
    const std::pair<int, QString> corepack = co_await askingCorepack;
    if (corepack.first == 0 && !corepack.second.trimmed().isEmpty())
        co_return QStringLiteral("corepack ") + own;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PackageManager::installCommand(QString folder, std::stop_token stop) const
{
    auto locating = program(std::move(folder), std::move(stop));
    const std::optional<QString> found = co_await locating;
    if (!found)
        co_return std::nullopt;
    co_return *found + u' ' + installArguments();
}

QString PackageManager::setupCommand() const
{
    QString spec = name();
    if (pinned)
        spec += u'@' + *pinned;
    return QStringLiteral("npm install --global ") + spec;
}

QString PackageManager::unavailableText() const
{
    const QString reason = lockfile ? *lockfile : QStringLiteral("package.json");
    return tr("Diese Website nutzt %1 (%2), aber weder %1 noch corepack ist installiert. Im Terminal ausführen: %3")
        .arg(name(), reason, setupCommand());
}

QString PackageManager::installFailureText(int status, const QStringList &output) const
{
    const InstallFailure failure = InstallFailure::of(status, output);
    QString text = failure.text();
    switch (failure.kind) {
    case InstallFailure::Kind::signature:
        // Corepack fetches pnpm and Yarn; installed once with npm they need
        // no fetching.
        if (kind != Kind::npm)
            text += u' ' + tr("Oder %1 selbst installieren, im Terminal: %2").arg(name(), setupCommand());
        break;
    case InstallFailure::Kind::notFound:
        if (lockfile)
            text += u' ' + tr("Meist verlangt die Sperrdatei %1 eine Version, die es auf dem Paket-Server nicht "
                              "(mehr) gibt.")
                               .arg(*lockfile);
        break;
    default:
        break;
    }
    return FailureText{text, failure.detail}.message();
}

QStringList PackageManager::lockfileNames()
{
    return {QStringLiteral("package-lock.json"), QStringLiteral("npm-shrinkwrap.json"),
            QStringLiteral("pnpm-lock.yaml"), QStringLiteral("yarn.lock")};
}

QStringList PackageManager::lockfilesIn(const QString &siteRoot)
{
    QStringList found;
    for (const QString &name : lockfileNames())
        if (QFileInfo::exists(siteRoot + u'/' + name))
            found << name;
    return found;
}

QStringList PackageManager::removeStrayLockfiles(const QString &siteRoot, const QStringList &before) const
{
    QStringList own;
    switch (kind) {
    case Kind::npm:
        own = {QStringLiteral("package-lock.json"), QStringLiteral("npm-shrinkwrap.json")};
        break;
    case Kind::pnpm:
        own = {QStringLiteral("pnpm-lock.yaml")};
        break;
    case Kind::yarn:
        own = {QStringLiteral("yarn.lock")};
        break;
    }
    QStringList removed;
    for (const QString &name : lockfilesIn(siteRoot)) {
        if (before.contains(name) || own.contains(name))
            continue;
        if (QFile::remove(siteRoot + u'/' + name))
            removed << name;
    }
    return removed;
}

} // namespace Ravelsund

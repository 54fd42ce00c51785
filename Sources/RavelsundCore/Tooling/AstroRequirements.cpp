/*
 * Finds which Astro version a site declares, has installed or has locked, which file starts its
 * command line, and how many schema files its collections folder holds. The functions take the
 * site root, share no state and need no order of calls; a file that cannot be read or understood
 * gives an empty result, not an error. lockedAstro picks one lockfile by name and hands it to the
 * reader for that format, and the three readers pass the raw text through versionText, so their
 * results have one form.
 */
#include "Tooling/AstroRequirements.h"

#include "Tooling/ComponentLibrary.h"
#include "ProjectModel/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ravelsund::AstroRequirements {

std::optional<QString> declaredAstro(const QString &siteRoot)
{
    const std::map<QString, QString> versions = ComponentLibrary::packageVersions(siteRoot);
    const auto astro = versions.find(QStringLiteral("astro"));
    if (astro == versions.end())
        return std::nullopt;
    // Handed on as packageVersions gives it: unlike the lockfile readers, this does not go through
    // versionText, so a range can come back.
    return astro->second;
}

std::optional<Installed> installed(const QString &siteRoot)
{
    // node_modules may well be a link (pnpm, a shared install): read through it.
    QFile file(siteRoot + QLatin1String("/node_modules/astro/package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JSONValue> package = JSONValue::tryParse(file.readAll());
    if (!package || !package->isObject())
        return std::nullopt;
    // From here on a result is returned even if both fields stay empty, so callers must test
    // version and nodeRange separately.
    Installed result;
    if (const JSONValue *version = package->find(QStringLiteral("version")))
        result.version = version->stringValue();
    if (const JSONValue *engines = package->find(QStringLiteral("engines")); engines && engines->isObject())
        if (const JSONValue *node = engines->find(QStringLiteral("node")))
            result.nodeRange = node->stringValue();
    return result;
}

std::optional<QString> launcher(const QString &siteRoot)
{
    const QFileInfo manifest(siteRoot + QLatin1String("/node_modules/astro/package.json"));
    // The package's real folder with links resolved. The containment test below compares it with
    // another canonical path, so both sides must be resolved.
    const QString package = QFileInfo(manifest.canonicalFilePath()).path();
    if (manifest.canonicalFilePath().isEmpty())
        return std::nullopt;
    QFile file(manifest.canonicalFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JSONValue> manifestValue = JSONValue::tryParse(file.readAll());
    const JSONValue *bin = manifestValue && manifestValue->isObject() ? manifestValue->find(QStringLiteral("bin")) : nullptr;
    if (!bin)
        return std::nullopt;
    std::optional<QString> entry = bin->stringValue();
    if (bin->isObject())
        if (const JSONValue *astro = bin->find(QStringLiteral("astro")))
            entry = astro->stringValue();
    // An absolute entry has to be refused before the join: "/bin/x" appended to the package folder
    // would become a path inside the package.
    if (!entry || entry->isEmpty() || QDir::isAbsolutePath(*entry))
        return std::nullopt;
    // Empty when nothing exists there. The slash in the prefix test matters: for a package at
    // /s/astro, the entry "../astro-x/cli.js" gives /s/astro-x/cli.js, which begins with
    // "/s/astro" but not with "/s/astro/".
    const QString target = QFileInfo(QDir::cleanPath(package + u'/' + *entry)).canonicalFilePath();
    // A package's launcher lies inside the package.
    if (target.isEmpty() || !target.startsWith(package + u'/') || !QFileInfo(target).isFile())
        return std::nullopt;
    return target;
}

namespace {

// An unreadable file looks like an empty one; split then yields a single empty line, which the
// readers skip.
QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// "5.18.2(rollup@4.71.1)", "5.18.2_typescript@5.4.0" or "'5.18.2'" → 5.18.2; none for links and other
// sources ("link:../astro", "file:…").
std::optional<QString> versionText(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && (text.front() == u'\'' || text.front() == u'"') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    // Peers after the version: "(…)" since pnpm 6, "_…" before.
    for (const QChar mark : {u'(', u'_'})
        if (const qsizetype peers = text.indexOf(mark); peers > 0)
            text = text.left(peers);
    // Ranges such as "^5.0.0" fail at the first character, while a prerelease such as
    // "5.0.0-beta.1" passes.
    static const QRegularExpression version(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+[0-9A-Za-z.+\\-]*$"));
    if (!version.match(text).hasMatch())
        return std::nullopt;
    return text;
}

std::optional<QString> npmLocked(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JSONValue> lock = JSONValue::tryParse(file.readAll());
    if (!lock || !lock->isObject())
        return std::nullopt;
    // Lockfile version 2 and 3 list installed paths; version 1 nests
    // dependencies.
    for (const auto &[list, key] : {std::pair{"packages", "node_modules/astro"}, std::pair{"dependencies", "astro"}}) {
        const JSONValue *entries = lock->find(QString::fromLatin1(list));
        const JSONValue *entry = entries && entries->isObject() ? entries->find(QString::fromLatin1(key)) : nullptr;
        const JSONValue *version = entry && entry->isObject() ? entry->find(QStringLiteral("version")) : nullptr;
        // The first list with a version text decides, even when versionText rejects it; an entry
        // without one lets the next list try.
        if (const std::optional<QString> text = version ? version->stringValue() : std::nullopt)
            return versionText(*text);
    }
    return std::nullopt;
}

// The site's own entry (importer "." in lockfile version 6 and later, the
// top-level dependency lists before): "astro: 5.18.2" or "astro:" with
// "version: 5.18.2" indented below it.
std::optional<QString> pnpmLocked(const QString &path)
{
    const QStringList lines = fileText(path).split(u'\n');
    static const QRegularExpression entry(QStringLiteral("^( +)'?astro'?:[ \\t]*(.*)$"));
    static const QRegularExpression version(QStringLiteral("^ +version:[ \\t]*(.+)$"));
    bool inPackages = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = lines[index].trimmed().isEmpty() ? QString() : lines[index];
        if (line.isEmpty())
            continue;
        // Text at column 0 opens a new top-level section, so the flag is set afresh here and holds
        // for the indented lines after it.
        if (!line.front().isSpace()) {
            // The resolved packages and their snapshots come after the site's
            // own entries; lockfile version 5 lists the ranges apart.
            inPackages = line.startsWith(QLatin1String("packages:")) || line.startsWith(QLatin1String("snapshots:"))
                         || line.startsWith(QLatin1String("specifiers:"));
            continue;
        }
        if (inPackages)
            continue;
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            continue;
        if (!match.captured(2).trimmed().isEmpty())
            return versionText(match.captured(2));
        // With "astro:" indented by 6, lines indented by 8 belong to it, and the next line at 6 or
        // less ends it. A blank line has depth 0 and ends it too.
        const qsizetype indent = match.captured(1).size();
        for (qsizetype below = index + 1; below < lines.size(); ++below) {
            const QString &inner = lines[below];
            qsizetype depth = 0;
            while (depth < inner.size() && inner[depth] == u' ')
                ++depth;
            if (depth <= indent)
                break;
            if (const QRegularExpressionMatch found = version.match(inner); found.hasMatch())
                return versionText(found.captured(1));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Yarn 1: astro@^5.0.0, "astro@5.18.2": then   version "5.18.2"; Yarn 2
// and later: "astro@npm:5.18.2": then   version: 5.18.2.
std::optional<QString> yarnLocked(const QString &path)
{
    const QStringList lines = fileText(path).split(u'\n');
    static const QRegularExpression version(QStringLiteral("^ +version:?[ \\t]+(.+)$"));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines[index];
        // Only an unindented line ending in a colon heads an entry. The empty test comes first
        // because front() needs a character.
        if (line.isEmpty() || line.front().isSpace() || line.startsWith(u'#') || !line.trimmed().endsWith(u':'))
            continue;
        bool astro = false;
        // One header can list several ranges: "astro@^5.0.0, astro@^5.1.0": splits into two specs,
        // of which only the first starts with a quote. The "@" in the prefix keeps out names such
        // as "astro-x".
        for (QString spec : line.trimmed().chopped(1).split(u',')) {
            spec = spec.trimmed();
            if (spec.startsWith(u'"'))
                spec = spec.mid(1);
            astro = astro || spec.startsWith(QLatin1String("astro@"));
        }
        if (!astro)
            continue;
        for (qsizetype below = index + 1; below < lines.size() && !lines[below].isEmpty()
                                          && lines[below].front().isSpace();
             ++below)
            if (const QRegularExpressionMatch found = version.match(lines[below]); found.hasMatch())
                return versionText(found.captured(1));
        // The first entry for astro settles the answer; later ones are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// The first lockfile that exists decides, in the order pnpm, Yarn, npm. If its reader finds
// nothing, the others are not consulted.
std::optional<QString> lockedAstro(const QString &siteRoot)
{
    const QString root = siteRoot + u'/';
    if (QFileInfo::exists(root + QLatin1String("pnpm-lock.yaml")))
        return pnpmLocked(root + QLatin1String("pnpm-lock.yaml"));
    if (QFileInfo::exists(root + QLatin1String("yarn.lock")))
        return yarnLocked(root + QLatin1String("yarn.lock"));
    for (const char *name : {"package-lock.json", "npm-shrinkwrap.json"})
        if (QFileInfo::exists(root + QLatin1String(name)))
            return npmLocked(root + QLatin1String(name));
    return std::nullopt;
}

int schemaCount(const QString &siteRoot)
{
    // Without the Hidden and System filters, QDir would leave out dot files and broken links.
    // Folders count as well, since only the name is tested.
    const QStringList names = QDir(siteRoot + QLatin1String("/.astro/collections"))
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int count = 0;
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(".schema.json")))
            ++count;
    return count;
}

} // namespace Ravelsund::AstroRequirements

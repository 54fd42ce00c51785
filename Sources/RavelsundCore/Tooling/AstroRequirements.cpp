#include "Tooling/AstroRequirements.h"

#include "Tooling/ComponentLibrary.h"
#include "ProjectModel/JSONValue.h"

#include <QDir>
#include <QFile>

namespace Ravelsund::AstroRequirements {

std::optional<QString> declaredAstro(const QString &siteRoot)
{
    const std::map<QString, QString> versions = ComponentLibrary::packageVersions(siteRoot);
    const auto astro = versions.find(QStringLiteral("astro"));
    if (astro == versions.end())
        return std::nullopt;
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
    Installed result;
    if (const JSONValue *version = package->find(QStringLiteral("version")))
        result.version = version->stringValue();
    if (const JSONValue *engines = package->find(QStringLiteral("engines")); engines && engines->isObject())
        if (const JSONValue *node = engines->find(QStringLiteral("node")))
            result.nodeRange = node->stringValue();
    return result;
}

int schemaCount(const QString &siteRoot)
{
    const QStringList names = QDir(siteRoot + QLatin1String("/.astro/collections"))
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int count = 0;
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(".schema.json")))
            ++count;
    return count;
}

} // namespace Ravelsund::AstroRequirements

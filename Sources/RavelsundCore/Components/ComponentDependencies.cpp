#include "Components/ComponentDependencies.h"

#include "Components/ComponentGraph.h"
#include "Foundation/ShellQuote.h"
#include "Foundation/TextOrder.h"
#include "Tooling/AstroIntegrations.h"

#include <algorithm>

namespace Ravelsund {

namespace {

QStringList unionSorted(QStringList a, const QStringList &b)
{
    a += b;
    std::sort(a.begin(), a.end(), TextOrder::codePointLess);
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

void appendNew(QStringList &to, const QStringList &from)
{
    for (const QString &item : from)
        if (!to.contains(item))
            to << item;
}

} // namespace

ComponentDependencies ComponentDependencies::combined(const QStringList &paths, const QString &root)
{
    ComponentDependencies result;
    for (const QString &path : paths) {
        const ComponentDependencies trace = ComponentGraph::dependencies(path, root);
        appendNew(result.files, trace.files);
        for (const auto &[file, names] : trace.usedNames)
            result.usedNames[file] = unionSorted(result.usedNames[file], names);
        result.packages = unionSorted(result.packages, trace.packages);
        result.notPackages = unionSorted(result.notPackages, trace.notPackages);
        result.collections = unionSorted(result.collections, trace.collections);
        result.integrations = unionSorted(result.integrations, trace.integrations);
        appendNew(result.missing, trace.missing);
        appendNew(result.aliases, trace.aliases);
    }
    return result;
}

QStringList ComponentDependencies::missingPackages(const QSet<QString> &installed,
                                                   const QStringList &addingIntegrations) const
{
    QSet<QString> brought;
    for (const QString &integration : addingIntegrations)
        brought.unite(ComponentGraph::packagesInstalled(integration));
    QStringList result;
    for (const QString &package : packages)
        if (!installed.contains(package) && !brought.contains(package))
            result << package;
    return result;
}

std::optional<QString> ComponentDependencies::installCommand(const QStringList &packages)
{
    if (packages.isEmpty())
        return std::nullopt;
    for (const QString &name : packages)
        if (!AstroIntegrations::isPackageName(name))
            return std::nullopt;
    return QStringLiteral("npm install -- ") + shellQuoted(packages);
}

QStringList ComponentDependencies::missingIntegrations(const QString &siteRoot) const
{
    const std::map<QString, AstroIntegrations::Presence> presence = AstroIntegrations::presence(integrations, siteRoot);
    QStringList result;
    for (const QString &integration : integrations) {
        const auto found = presence.find(integration);
        if (found == presence.end() || found->second.kind != AstroIntegrations::Presence::Kind::Configured)
            result << integration;
    }
    return result;
}

} // namespace Ravelsund

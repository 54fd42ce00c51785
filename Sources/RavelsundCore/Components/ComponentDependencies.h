#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace Ravelsund {

// What one or more components need inside a component tree (a site's "src"
// folder or the component library): files, npm packages, imports that lead
// nowhere, path aliases, the names imported from each file, collections and
// framework integrations.
struct ComponentDependencies
{
    QStringList files;        // in the order found, the components first
    QStringList packages;     // ascending; never "astro"; only names that pass the npm rule
    QStringList notPackages;  // imports taken for packages whose name fails the npm rule, as written; ascending
    QStringList missing;      // resolved paths without a file, or specifiers that climb out
    QStringList aliases;      // "@/…", "~/…", "/…" as written
    std::map<QString, QStringList> usedNames; // file → names imported from it, ascending
    QStringList collections;  // ascending
    QStringList integrations; // "react", "preact", "solid-js", "svelte", "vue"; ascending

    // The merged dependencies of the components, each traced on its own.
    static ComponentDependencies combined(const QStringList &paths, const QString &root);

    // The packages still to install, given what the site has and the
    // integrations about to be added (which bring their own packages).
    QStringList missingPackages(const QSet<QString> &installed, const QStringList &addingIntegrations) const;

    // The command line that installs the packages: every name must pass the
    // npm package-name rule, and each goes single-quoted after "--".
    // Nothing when the list is empty or a name fails the rule.
    static std::optional<QString> installCommand(const QStringList &packages);

    // The integrations the site has not configured.
    QStringList missingIntegrations(const QString &siteRoot) const;

    friend bool operator==(const ComponentDependencies &, const ComponentDependencies &) = default;
};

} // namespace Ravelsund

#include "Components/ComponentGraph.h"

#include "Components/ComponentParser.h"
#include "EntryDocuments/RelativeFiles.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/PathText.h"
#include "Tooling/AstroIntegrations.h"

#include <QFileInfo>
#include <deque>
#include <set>

namespace Ravelsund::ComponentGraph {

namespace {

const QSet<QString> &parsedEndings()
{
    static const QSet<QString> set{"astro", "ts", "tsx", "js", "mjs", "jsx", "svelte", "vue"};
    return set;
}

const QStringList &suffixes()
{
    static const QStringList list{"",     ".ts",   ".js",    ".mjs",      ".tsx",
                                  ".jsx", ".json", ".astro", "/index.ts", "/index.js"};
    return list;
}

// A file (not a folder) at the tree path, inside the tree.
bool isFileInside(const QString &root, const QString &path)
{
    const std::optional<QString> absolute = SiteFiles::resolveInside(root, path);
    return absolute && QFileInfo(*absolute).isFile();
}

// Whether an import names an npm package: the registry's name rule, with no
// version attached.
bool isImportedPackage(const QString &name)
{
    const qsizetype at = name.indexOf(u'@', 1);
    return at < 0 && AstroIntegrations::isPackageName(name);
}

QStringList sorted(const std::set<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), TextOrder::codePointLess);
    return list;
}

} // namespace

ComponentDependencies dependencies(const QString &path, const QString &root)
{
    ComponentDependencies result;
    std::deque<QString> queue{path};
    QSet<QString> visited;
    std::set<QString> packages;
    std::set<QString> notPackages;
    std::set<QString> collections;
    std::set<QString> integrations;
    std::map<QString, std::set<QString>> used;

    while (!queue.empty()) {
        const QString current = queue.front();
        queue.pop_front();
        if (visited.contains(current))
            continue;
        visited.insert(current);
        result.files << current;
        if (!parsedEndings().contains(PathText::pathExtension(current).toLower()))
            continue;
        const std::optional<QString> text = SiteFiles::readInside(root, current);
        if (!text)
            continue;
        const ComponentInfo info = ComponentParser::parse(*text, current);
        collections.insert(info.collections.begin(), info.collections.end());
        QStringList specifiers;
        for (const ComponentInfo::Import &import : info.imports)
            specifiers << import.specifier;
        if (const std::optional<QString> needed = integration(current, specifiers))
            integrations.insert(*needed);

        for (const ComponentInfo::Import &import : info.imports) {
            const QString &specifier = import.specifier;
            if (specifier.startsWith(QLatin1String("./")) || specifier.startsWith(QLatin1String("../"))) {
                const std::optional<QString> resolved = RelativeFiles::resolve(specifier, current);
                if (!resolved) {
                    result.missing << specifier;
                    continue;
                }
                std::optional<QString> target;
                for (const QString &suffix : suffixes()) {
                    if (isFileInside(root, *resolved + suffix)) {
                        target = *resolved + suffix;
                        break;
                    }
                }
                if (!target) {
                    if (!result.missing.contains(*resolved))
                        result.missing << *resolved;
                    continue;
                }
                if (!import.names.isEmpty())
                    used[*target].insert(import.names.begin(), import.names.end());
                queue.push_back(*target);
            } else if (specifier.startsWith(QLatin1String("@/")) || specifier.startsWith(QLatin1String("~/"))
                       || specifier.startsWith(u'/')) {
                result.aliases << specifier;
            } else if (specifier.startsWith(QLatin1String("astro:")) || specifier.startsWith(QLatin1String("node:"))
                       || specifier.startsWith(QLatin1String("virtual:"))) {
                continue;
            } else {
                const QStringList parts = specifier.split(u'/', Qt::SkipEmptyParts);
                if (parts.isEmpty()) {
                    notPackages.insert(specifier);
                    continue;
                }
                const QString package =
                    parts.first().startsWith(u'@') && parts.size() >= 2 ? parts[0] + u'/' + parts[1] : parts.first();
                // Only a real package name ever reaches an install command.
                if (!isImportedPackage(package))
                    notPackages.insert(specifier);
                else if (package != u"astro")
                    packages.insert(package);
            }
        }
    }
    result.packages = sorted(packages);
    result.notPackages = sorted(notPackages);
    result.collections = sorted(collections);
    result.integrations = sorted(integrations);
    for (const auto &[file, names] : used)
        result.usedNames[file] = sorted(names);
    return result;
}

std::optional<QString> integration(const QString &filePath, const QStringList &specifiers)
{
    const QString ending = PathText::pathExtension(filePath).toLower();
    if (ending == u"svelte")
        return QStringLiteral("svelte");
    if (ending == u"vue")
        return QStringLiteral("vue");
    if (ending != u"jsx" && ending != u"tsx")
        return std::nullopt;
    for (const QString &s : specifiers)
        if (s == u"preact" || s.startsWith(QLatin1String("preact/")) || s.startsWith(QLatin1String("@preact/")))
            return QStringLiteral("preact");
    for (const QString &s : specifiers)
        if (s == u"solid-js" || s.startsWith(QLatin1String("solid-js/")))
            return QStringLiteral("solid-js");
    return QStringLiteral("react");
}

QSet<QString> packagesInstalled(const QString &integration)
{
    if (integration == u"react")
        return {"react", "react-dom", "@types/react", "@types/react-dom"};
    if (integration == u"preact" || integration == u"solid-js" || integration == u"svelte" || integration == u"vue")
        return {integration};
    return {};
}

} // namespace Ravelsund::ComponentGraph

#include "SiteStructure/SitePages.h"

#include "Foundation/TextOrder.h"
#include "SiteStructure/SiteRoutes.h"

#include <QStringList>

#include <algorithm>
#include <unordered_map>

namespace Ravelsund::SitePages {

std::vector<SitePage> list(const SiteRoutes &routes, const std::vector<EntryPage> &entries,
                           const std::optional<std::vector<BuiltSite::Page>> &built)
{
    // By address; the order comes from the sort at the end.
    std::unordered_map<QString, SitePage> pages;
    pages.reserve(size_t(routes.targets().size()) + entries.size() + (built ? built->size() : 0));

    // Page files.
    for (auto target = routes.targets().cbegin(); target != routes.targets().cend(); ++target) {
        if (target.value().kind != SiteRoutes::Target::Kind::Page)
            continue;
        const auto file = routes.pageFiles().constFind(target.key());
        if (file == routes.pageFiles().cend())
            continue;
        pages[target.key()] =
            SitePage{target.key(), std::nullopt, SitePage::File{file.value()}, SitePage::BuildState::unknown};
    }

    // Entries, where no page file or earlier entry has the address.
    QStringList entryKeys;
    for (const EntryPage &entry : entries) {
        const QString key = SiteRoutes::key(entry.url);
        entryKeys << key;
        if (pages.count(key))
            continue;
        pages[key] = SitePage{key, entry.title, SitePage::Entry{entry.collection, entry.path, entry.draft},
                              SitePage::BuildState::unknown};
    }

    // Built pages; a flat page "x" stands for a listed "x.html".
    std::vector<BuiltSite::Page> adjusted;
    QStringList builtURLs;
    if (built) {
        for (BuiltSite::Page page : *built) {
            if (page.flat && !pages.count(page.url) && pages.count(page.url + QLatin1String(".html"))) {
                page.url += QLatin1String(".html");
                page.flat = false;
            }
            builtURLs << page.url;
            adjusted.push_back(std::move(page));
        }
    }

    // Dynamic routes that no entry or built page fills.
    const QStringList candidates = entryKeys + builtURLs;
    for (auto dynamic = routes.dynamicPageFiles().cbegin(); dynamic != routes.dynamicPageFiles().cend(); ++dynamic) {
        const QString &route = dynamic.key();
        const QString &file = dynamic.value();
        const bool filled = std::any_of(candidates.cbegin(), candidates.cend(),
                                        [&](const QString &url) { return matches(url, route); });
        if (!filled)
            pages[route] = SitePage{route, std::nullopt, SitePage::Dynamic{file}, SitePage::BuildState::unknown};
    }

    if (built) {
        std::unordered_map<QString, const BuiltSite::Page *> byURL;
        byURL.reserve(adjusted.size());
        for (const BuiltSite::Page &page : adjusted)
            byURL.emplace(page.url, &page); // the first of equal URLs counts
        for (auto &[key, page] : pages) {
            if (std::holds_alternative<SitePage::Dynamic>(page.kind))
                continue;
            const auto hit = byURL.find(key);
            page.build = hit != byURL.end() ? SitePage::BuildState::built : SitePage::BuildState::notBuilt;
            if (!page.title && hit != byURL.end())
                page.title = hit->second->title;
        }
        for (const BuiltSite::Page &page : adjusted) {
            if (pages.count(page.url))
                continue;
            SitePage::Kind kind = SitePage::Built{};
            if (page.source)
                kind = SitePage::Derived{*page.source};
            pages[page.url] = SitePage{page.url, page.title, kind, SitePage::BuildState::built};
        }
    }

    // One collation key per address rather than a collation per comparison.
    std::vector<SitePage> sorted;
    sorted.reserve(pages.size());
    for (auto &entry : pages)
        sorted.push_back(std::move(entry.second));
    std::vector<QString> urls;
    urls.reserve(sorted.size());
    for (const SitePage &page : sorted)
        urls.push_back(page.url);
    std::vector<SitePage> out;
    out.reserve(sorted.size());
    for (const size_t index : TextOrder::localizedStandardOrder(urls))
        out.push_back(std::move(sorted[index]));
    return out;
}

} // namespace Ravelsund::SitePages

#pragma once

#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/SitePage.h"
#include "SiteStructure/SitePageNode.h"

#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund {

class SiteRoutes;

namespace SitePages {

// One collection entry that has a URL.
struct EntryPage
{
    QString url; // as the route map spells it
    QString collection;
    QString path;
    QString title; // may be empty
    bool draft = false;

    friend bool operator==(const EntryPage &, const EntryPage &) = default;
};

// Every page of the site: page files, entries, dynamic routes nothing fills
// and, after a trial build, what the build produced; sorted by URL the way
// file browsers sort names.
std::vector<SitePage> list(const SiteRoutes &routes, const std::vector<EntryPage> &entries,
                           const std::optional<std::vector<BuiltSite::Page>> &built);

// Whether a URL fills a route pattern with [param], [...rest] and
// [[...optional]] segments.
bool matches(const QString &url, const QString &route);

// The pages arranged by URL segments: the home node first, then the
// top-level nodes in the order they were first met.
std::vector<SitePageNode> tree(const std::vector<SitePage> &pages);

} // namespace SitePages
} // namespace Ravelsund

#pragma once

#include "SiteStructure/SitePage.h"

#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund {

// A node of the page tree: a URL path prefix with the page at exactly that
// path (if any) and the nodes below it (none for a leaf, never empty).
struct SitePageNode
{
    QString id;   // "/" for the home page, else "/blog", "/blog/2024", …
    QString name; // the last URL segment ("/" for the home page)
    std::optional<SitePage> page;
    std::optional<std::vector<SitePageNode>> children;

    friend bool operator==(const SitePageNode &, const SitePageNode &) = default;
};

size_t qHash(const SitePageNode &node, size_t seed = 0);

} // namespace Ravelsund

#include "SiteStructure/SitePages.h"

#include <QStringList>

#include <algorithm>
#include <span>

namespace Ravelsund::SitePages {

namespace {

bool matchSegments(std::span<const QString> route, std::span<const QString> url)
{
    if (route.empty())
        return url.empty();
    const QString &segment = route.front();
    const auto restOfRoute = route.subspan(1);
    if (segment.startsWith(QLatin1String("[[..."))) {
        for (size_t taken = 0; taken <= url.size(); ++taken)
            if (matchSegments(restOfRoute, url.subspan(taken)))
                return true;
        return false;
    }
    if (segment.startsWith(QLatin1String("[..."))) {
        for (size_t taken = 1; taken <= url.size(); ++taken)
            if (matchSegments(restOfRoute, url.subspan(taken)))
                return true;
        return false;
    }
    if (url.empty())
        return false;
    if (!segment.startsWith(QLatin1Char('[')) && segment != url.front())
        return false;
    return matchSegments(restOfRoute, url.subspan(1));
}

void insert(std::vector<SitePageNode> &nodes, std::span<const QString> segments, const QString &prefix,
            const SitePage &page)
{
    const QString id = prefix + QLatin1Char('/') + segments.front();
    auto node = std::find_if(nodes.begin(), nodes.end(), [&](const SitePageNode &n) { return n.id == id; });
    if (node == nodes.end()) {
        nodes.push_back(SitePageNode{id, segments.front(), std::nullopt, std::nullopt});
        node = nodes.end() - 1;
    }
    if (segments.size() == 1) {
        node->page = page;
        return;
    }
    std::vector<SitePageNode> children = node->children.value_or(std::vector<SitePageNode>());
    insert(children, segments.subspan(1), id, page);
    node->children = std::move(children);
}

} // namespace

bool matches(const QString &url, const QString &route)
{
    const QStringList urlSegments = url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList routeSegments = route.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return matchSegments(std::span<const QString>(routeSegments.cbegin(), routeSegments.cend()),
                         std::span<const QString>(urlSegments.cbegin(), urlSegments.cend()));
}

std::vector<SitePageNode> tree(const std::vector<SitePage> &pages)
{
    std::optional<SitePageNode> home;
    std::vector<SitePageNode> nodes;
    for (const SitePage &page : pages) {
        if (page.url == QLatin1String("/")) {
            home = SitePageNode{QStringLiteral("/"), QStringLiteral("/"), page, std::nullopt};
            continue;
        }
        const QStringList segments = page.url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.isEmpty())
            continue;
        insert(nodes, std::span<const QString>(segments.cbegin(), segments.cend()), QString(), page);
    }
    if (home)
        nodes.insert(nodes.begin(), std::move(*home));
    return nodes;
}

} // namespace Ravelsund::SitePages

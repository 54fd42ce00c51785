#include "SiteStructure/SitePages.h"

#include <QStringList>

#include <algorithm>
#include <span>
#include <vector>

namespace Ravelsund::SitePages {

namespace {

// Matches route segments from r on against URL segments from u on. Results
// are remembered per (r, u), so several rest parameters stay polynomial.
class RouteMatcher
{
public:
    RouteMatcher(const QStringList &route, const QStringList &url)
        : m_route(route), m_url(url), m_memo(size_t(route.size() + 1) * size_t(url.size() + 1), -1)
    {}

    bool matches(qsizetype r, qsizetype u)
    {
        signed char &known = m_memo[size_t(r) * size_t(m_url.size() + 1) + size_t(u)];
        if (known < 0)
            known = compute(r, u) ? 1 : 0;
        return known == 1;
    }

private:
    bool compute(qsizetype r, qsizetype u)
    {
        const qsizetype left = m_url.size() - u;
        if (r == m_route.size())
            return left == 0;
        const QString &segment = m_route.at(r);
        if (segment.startsWith(QLatin1String("[[..."))) {
            for (qsizetype taken = 0; taken <= left; ++taken)
                if (matches(r + 1, u + taken))
                    return true;
            return false;
        }
        if (segment.startsWith(QLatin1String("[..."))) {
            for (qsizetype taken = 1; taken <= left; ++taken)
                if (matches(r + 1, u + taken))
                    return true;
            return false;
        }
        if (left == 0)
            return false;
        if (!segment.startsWith(QLatin1Char('[')) && segment != m_url.at(u))
            return false;
        return matches(r + 1, u + 1);
    }

    const QStringList &m_route;
    const QStringList &m_url;
    std::vector<signed char> m_memo;
};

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
    if (!node->children)
        node->children.emplace();
    insert(*node->children, segments.subspan(1), id, page);
}

} // namespace

bool matches(const QString &url, const QString &route)
{
    const QStringList urlSegments = url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList routeSegments = route.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return RouteMatcher(routeSegments, urlSegments).matches(0, 0);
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

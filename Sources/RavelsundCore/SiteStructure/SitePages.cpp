#include "SiteStructure/SitePages.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>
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

// A node while the tree is built: its children found by name in constant
// time, kept in the order they were first met.
struct Growing
{
    QString id;
    QString name;
    std::optional<SitePage> page;
    std::vector<std::unique_ptr<Growing>> children;
    QHash<QString, Growing *> byName;

    Growing *child(const QString &segment)
    {
        if (Growing *found = byName.value(segment))
            return found;
        auto made = std::make_unique<Growing>();
        made->id = id + QLatin1Char('/') + segment;
        made->name = segment;
        Growing *raw = made.get();
        children.push_back(std::move(made));
        byName.insert(segment, raw);
        return raw;
    }

    SitePageNode node() &&
    {
        SitePageNode out{std::move(id), std::move(name), std::move(page), std::nullopt};
        if (!children.empty()) {
            out.children.emplace();
            out.children->reserve(children.size());
            for (auto &c : children)
                out.children->push_back(std::move(*c).node());
        }
        return out;
    }
};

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
    Growing top;
    for (const SitePage &page : pages) {
        if (page.url == QLatin1String("/")) {
            home = SitePageNode{QStringLiteral("/"), QStringLiteral("/"), page, std::nullopt};
            continue;
        }
        const QStringList segments = page.url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.isEmpty())
            continue;
        Growing *node = &top;
        for (const QString &segment : segments)
            node = node->child(segment);
        node->page = page;
    }
    std::vector<SitePageNode> nodes;
    nodes.reserve(top.children.size() + 1);
    if (home)
        nodes.push_back(std::move(*home));
    for (auto &child : top.children)
        nodes.push_back(std::move(*child).node());
    return nodes;
}

} // namespace Ravelsund::SitePages

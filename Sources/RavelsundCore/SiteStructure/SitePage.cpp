#include "SiteStructure/SitePage.h"
#include "SiteStructure/SitePageNode.h"

#include <QHash>

namespace Ravelsund {

size_t qHash(const SitePage &page, size_t seed)
{
    seed = qHashMulti(seed, page.url, page.title.has_value(), page.title.value_or(QString()), int(page.build),
                      int(page.kind.index()));
    return std::visit(
        [seed](const auto &kind) -> size_t {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, SitePage::File>)
                return qHashMulti(seed, kind.path);
            else if constexpr (std::is_same_v<T, SitePage::Entry>)
                return qHashMulti(seed, kind.collection, kind.path, kind.draft);
            else if constexpr (std::is_same_v<T, SitePage::Dynamic> || std::is_same_v<T, SitePage::Derived>)
                return qHashMulti(seed, kind.file);
            else
                return seed;
        },
        page.kind);
}

size_t qHash(const SitePageNode &node, size_t seed)
{
    seed = qHashMulti(seed, node.id, node.name, node.page.has_value(), node.children.has_value());
    if (node.page)
        seed = qHash(*node.page, seed);
    if (node.children)
        for (const SitePageNode &child : *node.children)
            seed = qHash(child, seed);
    return seed;
}

} // namespace Ravelsund

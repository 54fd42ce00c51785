/*
 * Connects the tree's nodes with the site's pages: it finds the nodes that link to an address,
 * adds and repoints links, and reports those that lead to a missing page or a draft. Which field
 * holds a label or link depends on the node's depth, which is its path length minus one. Adding
 * and relinking first ask which nodes already lead to the address, then edit through the general
 * tree operations and return new data.
 */
#include "EntryDocuments/TreeShape.h"

#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <algorithm>

namespace Ravelsund {

std::vector<IndexPath> TreeShape::parents(const Object &data) const
{
    // The empty path stands for the root list. Nodes at the deepest level are left out, since
    // children there would exceed the schema: with three levels, paths of length 1 and 2 qualify.
    std::vector<IndexPath> result{IndexPath{}};
    for (const NodeAt &entry : allNodes(data)) {
        if (int(entry.path.size()) < maxDepth())
            result.push_back(entry.path);
    }
    return result;
}

QString TreeShape::trail(const IndexPath &path, const Object &data) const
{
    QStringList parts;
    // Each prefix of the path names an ancestor, the full path the node itself. Without a text
    // label the place in the list stands in, counted from 1: [1, 0] may read "Shop › Nr. 1".
    for (size_t length = 1; length <= path.size(); ++length) {
        const IndexPath prefix(path.begin(), path.begin() + qsizetype(length));
        const std::optional<JSONValue> found = node(prefix, data);
        if (!found)
            continue;
        const std::optional<QString> field = labelField(int(length) - 1);
        const JSONValue *label = field ? found->find(*field) : nullptr;
        if (label && label->isString())
            parts << *label->stringValue();
        else
            parts << QCoreApplication::translate("TreeShape", "Nr. ") + QString::number(prefix.back() + 1);
    }
    return parts.join(QStringLiteral(" \u203A "));
}

std::vector<IndexPath> TreeShape::placements(const QString &url, const Object &data, const SiteRoutes &routes) const
{
    const std::optional<QString> target = routes.internalPath(url);
    if (!target)
        return {};
    const QString key = SiteRoutes::key(*target);
    std::vector<IndexPath> result;
    for (const NodeAt &entry : allNodes(data)) {
        const std::optional<QString> field = linkField(int(entry.path.size()) - 1);
        const JSONValue *link = field ? entry.node.find(*field) : nullptr;
        if (!link || !link->isString())
            continue;
        const std::optional<QString> path = routes.internalPath(*link->stringValue());
        if (path && SiteRoutes::key(*path) == key)
            result.push_back(entry.path);
    }
    return result;
}

std::optional<TreeShape::Moved> TreeShape::addLink(const QString &label, const QString &url, const IndexPath &under,
                                                   const Object &data, const SiteRoutes &routes) const
{
    const int level = int(under.size());
    if (level >= maxDepth())
        return std::nullopt;
    const std::optional<QString> labelName = labelField(level);
    const std::optional<QString> linkName = linkField(level);
    if (!labelName || !linkName)
        return std::nullopt;
    // A parent that is not a node of the tree would take nothing.
    if (!under.empty()) {
        const std::optional<JSONValue> parent = node(under, data);
        if (!parent || !parent->isObject())
            return std::nullopt;
    }
    // Dropping the last index gives the placement's parent, so a link to the same page elsewhere
    // in the tree does not prevent the addition.
    for (const IndexPath &placement : placements(url, data, routes)) {
        if (IndexPath(placement.begin(), placement.end() - 1) == under)
            return std::nullopt;
    }
    Object added = emptyNode(level);
    added[*labelName] = JSONValue(label);
    added[*linkName] = JSONValue(url);
    // The child count is the index after the last child: under [1] with two children the new path
    // is [1, 2].
    const int position = int(children(under, data).size());
    IndexPath path = under;
    path.push_back(position);
    return Moved{insert(JSONValue(std::move(added)), under, position, data), path};
}

TreeShape::Relinked TreeShape::relink(const QString &from, const QString &to, const Object &data,
                                      const SiteRoutes &routes) const
{
    const std::vector<IndexPath> paths = placements(from, data, routes);
    Object result = data;
    // Replacing fields moves no node, so the paths found in the old data stay valid while the
    // result takes one change after another.
    for (const IndexPath &path : paths) {
        const std::optional<QString> field = linkField(int(path.size()) - 1);
        const std::optional<JSONValue> found = field ? node(path, result) : std::nullopt;
        const JSONValue *link = found ? found->find(*field) : nullptr;
        if (!link || !link->isString())
            continue;
        // Keep the query or fragment of the old link.
        const QString old = *link->stringValue();
        // The earlier of the two signs marks the cut: in "/a#b?c" it is 2, which keeps "#b?c".
        // With neither sign nothing is appended.
        qsizetype cut = old.size();
        for (const QChar c : {QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = old.indexOf(c);
            if (at >= 0)
                cut = std::min(cut, at);
        }
        Object fields = *found->objectValue();
        fields[*field] = JSONValue(to + old.mid(cut));
        result = setFields(fields, path, result);
    }
    return {result, paths};
}

std::vector<TreeShape::DeadLink> TreeShape::deadLinks(const Object &data, const SiteRoutes &routes) const
{
    std::vector<DeadLink> result;
    for (const NodeAt &entry : allNodes(data)) {
        const std::optional<QString> field = linkField(int(entry.path.size()) - 1);
        const JSONValue::Object *object = entry.node.objectValue();
        if (!field || !object || object->empty())
            continue;
        const JSONValue *link = entry.node.find(*field);
        if (!link)
            continue;
        const QString location = pointer(entry.path) + QLatin1Char('/') + *field;
        // A node is reported once, for its first missing or draft finding; other kinds are passed
        // over.
        for (const LinkFinding &finding : routes.findings(*link, location)) {
            if (std::holds_alternative<LinkFinding::Missing>(finding.kind) ||
                std::holds_alternative<LinkFinding::Draft>(finding.kind)) {
                result.push_back({entry.path, finding});
                break;
            }
        }
    }
    return result;
}

} // namespace Ravelsund

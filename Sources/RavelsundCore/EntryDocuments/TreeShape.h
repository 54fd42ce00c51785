#pragma once

#include "ProjectModel/Field.h"
#include "ProjectModel/JSONValue.h"
#include "SiteStructure/LinkFinding.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace Ravelsund {

class SiteRoutes;

// The address of a node in a menu tree: [] is the root list, [i] the i-th
// top-level node, [i, j] its j-th child, and so on.
using IndexPath = std::vector<int>;

// A navigation tree stored in entry data: a list of objects under
// `rootField`, each of which may hold a list of the same kind under
// `childField`, down to `levels.size()` levels. Every operation is a pure
// function of the entry's data object; edits return new data.
class TreeShape
{
public:
    enum class Step { Up, Down, Outdent, Indent };
    static constexpr std::array<Step, 4> allSteps{Step::Up, Step::Down, Step::Outdent, Step::Indent};

    using Object = JSONValue::Object;

    struct Moved
    {
        Object data;
        IndexPath path;
        friend bool operator==(const Moved &, const Moved &) = default;
    };
    struct Target
    {
        IndexPath parent;
        int index = 0;
        friend bool operator==(const Target &, const Target &) = default;
    };
    struct Relinked
    {
        Object data;
        std::vector<IndexPath> paths;
        friend bool operator==(const Relinked &, const Relinked &) = default;
    };
    // A node whose link leads to a missing page or to a draft.
    struct DeadLink
    {
        IndexPath path;
        LinkFinding finding;
        friend bool operator==(const DeadLink &, const DeadLink &) = default;
    };
    struct NodeAt
    {
        IndexPath path;
        JSONValue node;
        friend bool operator==(const NodeAt &, const NodeAt &) = default;
    };

    QString rootField;
    QString childField;
    // Per depth, from the top: the node's fields without the child field.
    std::vector<std::vector<Field>> levels;
    // Per depth: whether the schema requires the child list there.
    std::vector<bool> childRequired;

    // The first tree the schema's fields describe, if any.
    static std::optional<TreeShape> detect(const std::vector<Field> &fields);

    int maxDepth() const { return int(levels.size()); }

    // Reading.
    JSONValue::Array children(const IndexPath &of, const Object &data) const;
    std::optional<JSONValue> node(const IndexPath &at, const Object &data) const;
    int height(const JSONValue &node) const;
    // "/nav/1/children/0": the form of a validation issue's path.
    QString pointer(const IndexPath &path) const;
    std::vector<NodeAt> allNodes(const Object &data) const;

    // Structural edits. A refused move or step gives nothing.
    bool canMove(const IndexPath &path, const IndexPath &toParent, const Object &data) const;
    std::optional<Moved> move(const IndexPath &path, const IndexPath &toParent, int at, const Object &data) const;
    std::optional<Target> target(const IndexPath &of, Step step, const Object &data) const;
    Object remove(const IndexPath &path, const Object &data) const;
    Object insert(const JSONValue &node, const IndexPath &under, int at, const Object &data) const;
    // Replaces a node's own fields; its children stay as they were.
    Object setFields(const Object &fields, const IndexPath &at, const Object &data) const;

    // A new node for a level: "" under every required field.
    Object emptyNode(int depth) const;
    std::optional<QString> labelField(int depth) const;
    std::optional<QString> linkField(int depth) const;

    // Menu links: the nodes that lead to the site's pages.
    // Links are compared by the key of the address inside the site they
    // lead to, so "/about" and "/about/" are the same page.
    std::vector<IndexPath> placements(const QString &url, const Object &data, const SiteRoutes &routes) const;
    // The paths under which a node may be added, the root first.
    std::vector<IndexPath> parents(const Object &data) const;
    // Appends a node for a page under a parent; nothing when the parent takes
    // no children, its level has no label or link field, or the page is
    // already linked directly under it.
    std::optional<Moved> addLink(const QString &label, const QString &url, const IndexPath &under, const Object &data,
                                 const SiteRoutes &routes) const;
    // Points the links to an address at its new one, keeping their query or
    // fragment; gives every node that linked to the old address.
    Relinked relink(const QString &from, const QString &to, const Object &data, const SiteRoutes &routes) const;
    std::vector<DeadLink> deadLinks(const Object &data, const SiteRoutes &routes) const;
    // The labels from the top down to the node, joined with " › ".
    QString trail(const IndexPath &path, const Object &data) const;

    friend bool operator==(const TreeShape &, const TreeShape &) = default;

private:
    template <typename Mutation> Object update(const IndexPath &parent, const Object &data, Mutation &&mutation) const;
    template <typename Mutation>
    JSONValue updated(const JSONValue &node, IndexPath::const_iterator rest, IndexPath::const_iterator end, int depth,
                      Mutation &mutation) const;
    std::optional<QString> firstField(int depth, std::initializer_list<const char *> candidates) const;
    bool fits(const IndexPath &path, const IndexPath &toParent, const Object &data) const;
};

} // namespace Ravelsund

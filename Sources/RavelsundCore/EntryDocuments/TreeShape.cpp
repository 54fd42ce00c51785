/*
 * Recognises a menu-like tree in a schema, and reads and edits such a tree in an entry's JSON
 * data. Detection records the field names and the fields of each level; the other operations rely
 * on these and take the data as an argument. Edits run through one update, which hands the
 * addressed list to a small function and rebuilds the objects above it. A step such as indenting
 * is first turned into a parent and an index for a move, which checks that the node fits, removes
 * it and inserts it again.
 */
#include "EntryDocuments/TreeShape.h"

#include <QSet>
#include <algorithm>

namespace Ravelsund {

namespace {

// The fields of the objects in a list of objects, or nullptr for any other kind.
const std::vector<Field> *objectListFields(const FieldKind &kind)
{
    if (kind.tag() != FieldKind::Tag::List || !kind.element() || kind.element()->tag() != FieldKind::Tag::Object)
        return nullptr;
    return &kind.element()->fields();
}

bool beginsWith(const IndexPath &path, const IndexPath &prefix)
{
    // A path counts as a prefix of itself, which lets fits refuse a node as its own parent.
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

IndexPath parentOf(const IndexPath &path)
{
    return IndexPath(path.begin(), path.end() - 1);
}

bool isNonEmptyObject(const JSONValue &value)
{
    const JSONValue::Object *object = value.objectValue();
    return object && !object->empty();
}

} // namespace

std::optional<TreeShape> TreeShape::detect(const std::vector<Field> &fields)
{
    // A field qualifies when its list items hold a child list whose own fields, the child list
    // aside, all occur in the outer item too. Items with label, href and children of label and
    // href match; items with title and images of src do not.
    for (const Field &root : fields) {
        const std::vector<Field> *nodeFields = objectListFields(root.kind);
        if (!nodeFields || nodeFields->empty())
            continue;
        for (const Field &child : *nodeFields) {
            const std::vector<Field> *childFields = objectListFields(child.kind);
            if (!childFields)
                continue;
            QSet<QString> outer;
            for (const Field &f : *nodeFields) {
                if (f.name != child.name)
                    outer.insert(f.name);
            }
            // At least one shared field is needed, so a child list whose items hold nothing but
            // the child field is no tree.
            bool inner = false;
            bool contained = true;
            for (const Field &f : *childFields) {
                if (f.name == child.name)
                    continue;
                inner = true;
                contained = contained && outer.contains(f.name);
            }
            if (!inner || !contained)
                continue;

            TreeShape shape;
            shape.rootField = root.name;
            shape.childField = child.name;
            const std::vector<Field> *current = nodeFields;
            // Follow the child field down until a level has no list of objects under it. Each pass
            // adds to both vectors, so they keep the same length; label and href with one nested
            // list of the same give two levels.
            while (current) {
                std::vector<Field> own;
                const Field *childList = nullptr;
                for (const Field &f : *current) {
                    if (f.name != shape.childField)
                        own.push_back(f);
                    else if (!childList)
                        childList = &f;
                }
                shape.levels.push_back(std::move(own));
                shape.childRequired.push_back(childList && childList->required);
                current = childList ? objectListFields(childList->kind) : nullptr;
            }
            return shape;
        }
    }
    return std::nullopt;
}

JSONValue::Array TreeShape::children(const IndexPath &of, const Object &data) const
{
    const auto root = data.find(rootField);
    if (root == data.end() || !root->second.arrayValue())
        return {};
    const JSONValue::Array *list = root->second.arrayValue();
    // Each index steps into a node and on to its child list; an index out of range or a node
    // without such a list gives an empty result. The empty path skips the loop and gives the root
    // list.
    for (const int index : of) {
        if (index < 0 || size_t(index) >= list->size())
            return {};
        const JSONValue &node = (*list)[size_t(index)];
        const JSONValue *next = isNonEmptyObject(node) ? node.find(childField) : nullptr;
        if (!next || !next->arrayValue())
            return {};
        list = next->arrayValue();
    }
    return *list;
}

std::optional<JSONValue> TreeShape::node(const IndexPath &at, const Object &data) const
{
    if (at.empty())
        return std::nullopt;
    const JSONValue::Array list = children(parentOf(at), data);
    const int index = at.back();
    if (index < 0 || size_t(index) >= list.size())
        return std::nullopt;
    return list[size_t(index)];
}

int TreeShape::height(const JSONValue &node) const
{
    const JSONValue *list = isNonEmptyObject(node) ? node.find(childField) : nullptr;
    if (!list || !list->arrayValue())
        return 1;
    // A node without children has height 1, also when its list is present but empty.
    int highest = 0;
    for (const JSONValue &child : *list->arrayValue())
        highest = std::max(highest, height(child));
    return 1 + highest;
}

QString TreeShape::pointer(const IndexPath &path) const
{
    QString text = QLatin1Char('/') + rootField;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('/') + childField;
        text += QLatin1Char('/') + QString::number(path[i]);
    }
    return text;
}

std::vector<TreeShape::NodeAt> TreeShape::allNodes(const Object &data) const
{
    std::vector<NodeAt> result;
    // Parents come before their children, and siblings in list order. The lambda takes itself as
    // an argument because it cannot name itself while it is being defined.
    const auto walk = [&](const auto &self, const IndexPath &parent, const JSONValue::Array &list) -> void {
        for (size_t i = 0; i < list.size(); ++i) {
            IndexPath path = parent;
            path.push_back(int(i));
            result.push_back({path, list[i]});
            const JSONValue *below = isNonEmptyObject(list[i]) ? list[i].find(childField) : nullptr;
            if (below && below->arrayValue())
                self(self, path, *below->arrayValue());
        }
    };
    walk(walk, {}, children({}, data));
    return result;
}

bool TreeShape::fits(const IndexPath &path, const IndexPath &toParent, const Object &data) const
{
    const std::optional<JSONValue> moving = node(path, data);
    // A node may not go under itself or a descendant, since that parent would leave the tree with
    // it.
    if (!moving || beginsWith(toParent, path))
        return false;
    // A parent that is no node of the tree would take nothing: the node
    // would be taken out and never put back.
    if (!toParent.empty()) {
        const std::optional<JSONValue> parent = node(toParent, data);
        if (!parent || !parent->isObject())
            return false;
    }
    // The parent's path length plus the node's height is the depth its lowest descendant would
    // reach: with three levels, a node of height 2 fits under [0] but not under [0, 1].
    return maxDepth() >= int(toParent.size()) + height(*moving);
}

bool TreeShape::canMove(const IndexPath &path, const IndexPath &toParent, const Object &data) const
{
    return fits(path, toParent, data);
}

std::optional<TreeShape::Moved> TreeShape::move(const IndexPath &path, const IndexPath &toParent, int at,
                                                const Object &data) const
{
    if (!fits(path, toParent, data))
        return std::nullopt;
    const JSONValue moving = *node(path, data);
    const IndexPath oldParent = parentOf(path);
    const int oldIndex = path.back();

    // Taking the node out moves its later siblings up by one, also the one
    // the new parent may lie in.
    IndexPath newParent = toParent;
    // Moving [0] under [2] turns the new parent into [1]. The size test keeps the index into
    // newParent in range.
    if (oldParent.size() < newParent.size() && beginsWith(newParent, oldParent) &&
        oldIndex < newParent[oldParent.size()])
        --newParent[oldParent.size()];

    const Object without = remove(path, data);
    int position = at;
    // The requested index counts in the list before the removal. Moving [0] to 2 among A, B, C
    // leaves B, C and inserts at 1, which gives B, A, C.
    if (newParent == oldParent && oldIndex < position)
        --position;
    position = std::clamp(position, 0, int(children(newParent, without).size()));

    IndexPath newPath = newParent;
    newPath.push_back(position);
    return Moved{insert(moving, newParent, position, without), newPath};
}

std::optional<TreeShape::Target> TreeShape::target(const IndexPath &of, Step step, const Object &data) const
{
    if (of.empty() || !node(of, data))
        return std::nullopt;
    const IndexPath parent = parentOf(of);
    const int index = of.back();
    Target result;
    switch (step) {
    case Step::Up:
        if (index < 1)
            return std::nullopt;
        result = {parent, index - 1};
        break;
    case Step::Down:
        if (size_t(index) + 1 >= children(parent, data).size())
            return std::nullopt;
        // The index is a gap in the list that still holds the node, so adding 2 passes the next
        // sibling: from 1 the target is 3, which move lowers to 2.
        result = {parent, index + 2};
        break;
    case Step::Outdent:
        if (parent.empty())
            return std::nullopt;
        result = {parentOf(parent), parent.back() + 1};
        break;
    case Step::Indent: {
        if (index < 1)
            return std::nullopt;
        // The node becomes the last child of the sibling above. That sibling has the smaller
        // index, so taking the node out does not shift it.
        IndexPath sibling = parent;
        sibling.push_back(index - 1);
        result = {sibling, int(children(sibling, data).size())};
        break;
    }
    }
    // Indenting takes the whole subtree one level deeper, which may exceed the schema's depth.
    if (!fits(of, result.parent, data))
        return std::nullopt;
    return result;
}

// Rebuilds one node on the way to the addressed list and recurses until the path is used up, then
// applies the mutation to that node's child list. Depth counts from 1 for a top-level node. A
// value that is no object, or one whose child list lacks the next index, comes back unchanged and
// the mutation does not run.
template <typename Mutation>
JSONValue TreeShape::updated(const JSONValue &node, IndexPath::const_iterator rest, IndexPath::const_iterator end,
                             int depth, Mutation &mutation) const
{
    const Object *object = node.objectValue();
    if (!object)
        return node;
    const JSONValue *old = node.find(childField);
    JSONValue::Array list = old && old->arrayValue() ? *old->arrayValue() : JSONValue::Array{};
    if (rest != end) {
        const int index = *rest;
        if (index < 0 || size_t(index) >= list.size())
            return node;
        list[size_t(index)] = updated(list[size_t(index)], rest + 1, end, depth + 1, mutation);
    } else {
        mutation(list);
    }
    Object result = *object;
    // Removing the last child deletes the child field, unless the schema requires it at this
    // level; then an empty list stays.
    const bool required =
        depth - 1 >= 0 && size_t(depth - 1) < childRequired.size() && childRequired[size_t(depth - 1)];
    if (!list.empty() || required)
        result[childField] = JSONValue(std::move(list));
    else
        result.erase(childField);
    return JSONValue(std::move(result));
}

template <typename Mutation>
TreeShape::Object TreeShape::update(const IndexPath &parent, const Object &data, Mutation &&mutation) const
{
    const auto root = data.find(rootField);
    const JSONValue::Array *stored = root != data.end() ? root->second.arrayValue() : nullptr;
    Object result = data;
    // The root list is created when absent and written even when empty, unlike an optional child
    // list.
    if (parent.empty()) {
        JSONValue::Array list = stored ? *stored : JSONValue::Array{};
        mutation(list);
        result[rootField] = JSONValue(std::move(list));
        return result;
    }
    const int first = parent.front();
    if (!stored || first < 0 || size_t(first) >= stored->size())
        return data;
    JSONValue::Array list = *stored;
    list[size_t(first)] = updated(list[size_t(first)], parent.begin() + 1, parent.end(), 1, mutation);
    result[rootField] = JSONValue(std::move(list));
    return result;
}

TreeShape::Object TreeShape::remove(const IndexPath &path, const Object &data) const
{
    if (path.empty())
        return data;
    const int index = path.back();
    return update(parentOf(path), data, [&](JSONValue::Array &list) {
        if (index >= 0 && size_t(index) < list.size())
            list.erase(list.begin() + index);
    });
}

TreeShape::Object TreeShape::insert(const JSONValue &node, const IndexPath &under, int at, const Object &data) const
{
    return update(under, data, [&](JSONValue::Array &list) {
        // A negative index inserts at the front and one past the end appends.
        const int position = std::clamp(at, 0, int(list.size()));
        list.insert(list.begin() + position, node);
    });
}

TreeShape::Object TreeShape::setFields(const Object &fields, const IndexPath &at, const Object &data) const
{
    if (at.empty())
        return data;
    const int index = at.back();
    return update(parentOf(at), data, [&](JSONValue::Array &list) {
        if (index < 0 || size_t(index) >= list.size())
            return;
        Object replaced = fields;
        // The children come from the stored node, so a child list among the passed fields is
        // ignored.
        const JSONValue &old = list[size_t(index)];
        const JSONValue *children = isNonEmptyObject(old) ? old.find(childField) : nullptr;
        if (children)
            replaced[childField] = *children;
        else
            replaced.erase(childField);
        list[size_t(index)] = JSONValue(std::move(replaced));
    });
}

TreeShape::Object TreeShape::emptyNode(int depth) const
{
    Object node;
    if (levels.empty())
        return node;
    // A depth beyond the last level uses the last level's fields.
    const size_t level = size_t(std::clamp(depth, 0, int(levels.size()) - 1));
    for (const Field &field : levels[level]) {
        if (field.required && field.name != childField)
            node[field.name] = JSONValue(QString());
    }
    return node;
}

std::optional<QString> TreeShape::firstField(int depth, std::initializer_list<const char *> candidates) const
{
    if (depth < 0 || size_t(depth) >= levels.size())
        return std::nullopt;
    // The candidates' order decides, not the schema's: a level with title before label gives
    // label.
    for (const char *candidate : candidates) {
        const QString name = QString::fromLatin1(candidate);
        for (const Field &field : levels[size_t(depth)]) {
            if (field.name == name)
                return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> TreeShape::labelField(int depth) const
{
    return firstField(depth, {"label", "title", "titel", "name"});
}

std::optional<QString> TreeShape::linkField(int depth) const
{
    return firstField(depth, {"href", "url", "link"});
}

} // namespace Ravelsund

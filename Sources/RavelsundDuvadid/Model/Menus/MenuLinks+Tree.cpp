/*
 * Edits the tree of the selected menu entry, with nodes addressed by index paths: {0, 2} is the
 * third child of the first top-level node. An edit asks the model for the tree shape, lets it
 * build new data from the session's draft and hands that to setDraft; where positions change, the
 * selection follows afterwards. No file is written here. Without a tree shape the edits do nothing
 * and the queries give false or an empty result.
 */
#include "Model/Menus/MenuLinks.h"

#include "Model/OpenSite.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"

#include "EntryDocuments/TreeShape.h"

namespace Ravelsund {

const std::optional<MenuLinks::IndexPath> &MenuLinks::selectedNode() const
{
    return m_model.openSite().selectedNode;
}

void MenuLinks::setSelectedNode(std::optional<IndexPath> value)
{
    writeEqual(m_model.openSite().selectedNode, std::move(value), &MenuLinks::selectedNodeChanged);
}

const std::optional<MenuLinks::IndexPath> &MenuLinks::pendingNode() const
{
    return m_model.openSite().pendingNode;
}

void MenuLinks::setPendingNode(std::optional<IndexPath> value)
{
    writeEqual(m_model.openSite().pendingNode, std::move(value), &MenuLinks::pendingNodeChanged);
}

void MenuLinks::moveNode(IndexPath path, IndexPath toParent, int index)
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape)
        return;
    // The shape decides whether the move is possible and gives the node's path in the new data,
    // which becomes the selection. The draft is set first, so that the path is selected in the
    // tree it belongs to.
    std::optional<TreeShape::Moved> moved = shape->move(path, toParent, index, m_model.openSite().session->draft);
    if (!moved)
        return;
    m_model.setDraft(std::move(moved->data));
    setSelectedNode(std::move(moved->path));
}

void MenuLinks::removeSelectedNode()
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape || !m_model.openSite().selectedNode)
        return;
    const IndexPath path = *m_model.openSite().selectedNode;
    // An empty path names the top level, which is no node to remove.
    if (path.empty())
        return;
    m_model.setDraft(shape->remove(path, m_model.openSite().session->draft));
    IndexPath parent(path.begin(), path.end() - 1);
    // Read after setDraft, so these are the siblings that are left.
    const JSONValue::Array siblings = shape->children(parent, m_model.openSite().session->draft);
    if (!siblings.empty()) {
        // Selects the node that moved up into the gap, or else the new last one: removing {0, 2}
        // of three children leaves two, and min(1, 2) gives {0, 1}; removing {0, 0} keeps {0, 0}.
        parent.push_back(std::min(int(siblings.size()) - 1, path.back()));
        setSelectedNode(std::move(parent));
    } else if (path.size() >= 2) {
        // The only child is gone, so its parent is selected: {0, 0} gives {0}. A top-level node
        // has no parent node, and the selection is cleared below.
        setSelectedNode(std::move(parent));
    } else {
        setSelectedNode(std::nullopt);
    }
}

void MenuLinks::addNode(bool asChild)
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape)
        return;
    IndexPath parent;
    int index = 0;
    // With no node selected the new one goes to the end of the top level, whatever asChild says.
    if (!m_model.openSite().selectedNode || m_model.openSite().selectedNode->empty()) {
        index = int(shape->children({}, m_model.openSite().session->draft).size());
    } else if (asChild) {
        parent = *m_model.openSite().selectedNode;
        index = int(shape->children(parent, m_model.openSite().session->draft).size());
    } else {
        // A sibling goes right after the selected node: {1, 0} gives the parent {1} and the index
        // 1.
        parent.assign(m_model.openSite().selectedNode->begin(), m_model.openSite().selectedNode->end() - 1);
        index = m_model.openSite().selectedNode->back() + 1;
    }
    // The length of the parent's path is its depth, and the new node lies one deeper: with a
    // maximum of 2, {1} can take a child and {1, 0} cannot.
    if (int(parent.size()) >= shape->maxDepth())
        return;
    const JSONValue node(shape->emptyNode(int(parent.size()) + 1));
    m_model.setDraft(shape->insert(node, parent, index, m_model.openSite().session->draft));
    parent.push_back(index);
    setSelectedNode(std::move(parent));
}

bool MenuLinks::canAddChild() const
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    // The same limit as in addNode, with the selected node as the parent.
    return shape && m_model.openSite().selectedNode && int(m_model.openSite().selectedNode->size()) < shape->maxDepth();
}

void MenuLinks::moveSelectedNode(TreeShape::Step step)
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape || !m_model.openSite().selectedNode)
        return;
    // Worked out from the current draft; no target means the step is not possible, and nothing
    // moves.
    const std::optional<TreeShape::Target> target = shape->target(*m_model.openSite().selectedNode, step, m_model.openSite().session->draft);
    if (target)
        moveNode(*m_model.openSite().selectedNode, target->parent, target->index);
}

bool MenuLinks::canMoveSelectedNode(TreeShape::Step step) const
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    // Asks for the same target as moveSelectedNode, so the two agree on what is possible.
    return shape && m_model.openSite().selectedNode && shape->target(*m_model.openSite().selectedNode, step, m_model.openSite().session->draft).has_value();
}

std::map<QString, std::vector<ValidationReport::Note>> MenuLinks::nodeMessages(const IndexPath &path) const
{
    std::map<QString, std::vector<ValidationReport::Note>> result;
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape)
        return result;
    // The closing slash keeps a pointer ending in 1 from matching one that ends in 10.
    const QString prefix = shape->pointer(path) + u'/';
    for (const ValidationReport::Message &message : m_model.validation()->messages()) {
        if (!message.pointer.startsWith(prefix))
            continue;
        const QString rest = message.pointer.mid(prefix.size());
        // A further slash means the message lies deeper, in a sub-item or inside a field's value,
        // and is not about one of the node's own fields.
        if (!rest.contains(u'/'))
            result[rest].push_back({message.text, message.isWarning});
    }
    return result;
}

std::optional<JSONValue> MenuLinks::nodeValue(const QString &field) const
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape || !m_model.openSite().selectedNode)
        return std::nullopt;
    const std::optional<JSONValue> node = shape->node(*m_model.openSite().selectedNode, m_model.openSite().session->draft);
    if (!node)
        return std::nullopt;
    const JSONValue *value = node->find(field);
    if (!value)
        return std::nullopt;
    return *value;
}

void MenuLinks::setNodeValue(const QString &field, std::optional<JSONValue> value)
{
    const std::optional<TreeShape> shape = m_model.treeShape();
    if (!shape || !m_model.openSite().selectedNode)
        return;
    const std::optional<JSONValue> node = shape->node(*m_model.openSite().selectedNode, m_model.openSite().session->draft);
    // Points into node, which has to live until the fields are copied.
    const JSONValue::Object *object = node ? node->objectValue() : nullptr;
    if (!object)
        return;
    JSONValue::Object fields = *object;
    // No value removes the field instead of storing a null.
    if (value)
        fields[field] = std::move(*value);
    else
        fields.erase(field);
    // The sub-items are not part of the node's own fields.
    fields.erase(shape->childField);
    m_model.setDraft(shape->setFields(fields, *m_model.openSite().selectedNode, m_model.openSite().session->draft));
}

} // namespace Ravelsund

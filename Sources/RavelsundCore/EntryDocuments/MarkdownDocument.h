#pragma once

#include "EntryDocuments/MarkdownNode.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Ravelsund {

// A Markdown text parsed into a tree: CommonMark with the strikethrough and
// table extensions, no smart punctuation (quotes, dashes and dots stay as
// typed). Owns the parser's tree; nodes handed out live as long as it does.
class MarkdownDocument
{
public:
    explicit MarkdownDocument(const QString &text);
    ~MarkdownDocument();
    MarkdownDocument(const MarkdownDocument &) = delete;
    MarkdownDocument &operator=(const MarkdownDocument &) = delete;

    MarkdownNode root() const { return MarkdownNode(m_root, this); }

    // The UTF-8 text the tree was parsed from.
    const QByteArray &source() const { return m_source; }

private:
    friend class MarkdownNode;
    // The bytes of line `line` (from 1) without its line feed; empty when
    // there is no such line.
    QByteArrayView sourceLine(int line) const;
    // For the inlines of `block`: how many lines to add to a line the parser
    // reports, by that line's distance from the block's first line.
    const std::vector<int> &lineShifts(cmark_node *block) const;
    // Whether the block stands inside a block quote.
    bool isQuoted(cmark_node *block) const;
    // The nearest block above an inline node.
    cmark_node *enclosingBlock(cmark_node *node) const;

    // What is known of a node so far; numbered through the node's user data.
    struct NodeFacts
    {
        std::optional<SourceRange> range;
        bool placed = false;          // range is known
        cmark_node *block = nullptr;  // the enclosing block, once looked up
    };
    NodeFacts &facts(cmark_node *node) const;

    QByteArray m_source;
    std::vector<qsizetype> m_lineStarts; // byte offset of each line
    cmark_node *m_root = nullptr;
    mutable std::unordered_map<cmark_node *, std::vector<int>> m_lineShifts; // by block, filled on demand
    mutable std::unordered_map<cmark_node *, bool> m_quoted;                 // by block, filled on demand
    mutable std::vector<NodeFacts> m_facts;                                  // by node number
};

} // namespace Ravelsund

#pragma once

#include <optional>

struct cmark_node;

namespace Ravelsund {

class MarkdownDocument;

// A place in Markdown source: line counted from 1, column counted from 1 in
// UTF-8 bytes of that line.
struct SourcePosition
{
    int line = 0;
    int column = 0;

    friend bool operator==(const SourcePosition &, const SourcePosition &) = default;
};

// Where a node stands in its source; `end` lies one byte past its last byte.
struct SourceRange
{
    SourcePosition start;
    SourcePosition end;

    friend bool operator==(const SourceRange &, const SourceRange &) = default;
};

// A read-only handle to one node of a parsed MarkdownDocument. It is only
// valid while its document lives. A default-constructed handle is the null
// node: it has no kind of its own, no children and no range.
class MarkdownNode
{
public:
    enum class Kind {
        Document,
        Paragraph,
        Heading,
        BlockQuote,
        OrderedList,
        UnorderedList,
        ListItem,
        CodeBlock,
        HTMLBlock,
        ThematicBreak,
        Table,
        TableHead,
        TableRow,
        TableCell,
        Text,
        SoftBreak,
        LineBreak,
        Emphasis,
        Strong,
        Strikethrough,
        InlineCode,
        InlineHTML,
        Link,
        Image,
        Other, // kinds the parse options never produce (footnotes, custom nodes)
    };

    MarkdownNode() = default;

    bool isNull() const { return m_node == nullptr; }
    Kind kind() const;
    // 1 to 6 for a heading, 0 for every other kind.
    int headingLevel() const;

    MarkdownNode firstChild() const;
    MarkdownNode lastChild() const;
    MarkdownNode nextSibling() const;
    int childCount() const;
    // The child at index, or the null node when there is none.
    MarkdownNode child(int index) const;

    // The node's place in the source, or nothing when the parser kept none.
    // Worked out once per node and document: the places of emphasis, strong
    // text and links follow from their children's.
    std::optional<SourceRange> range() const;

    friend bool operator==(const MarkdownNode &a, const MarkdownNode &b) { return a.m_node == b.m_node; }

private:
    friend class MarkdownDocument;
    MarkdownNode(cmark_node *node, const MarkdownDocument *document) : m_node(node), m_document(document) {}
    std::optional<SourceRange> placeInSource() const;

    cmark_node *m_node = nullptr;
    const MarkdownDocument *m_document = nullptr;
};

} // namespace Ravelsund

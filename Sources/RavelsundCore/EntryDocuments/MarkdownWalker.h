#pragma once

#include "EntryDocuments/MarkdownNode.h"

namespace Ravelsund {

// Walks a Markdown tree with one visit operation per node kind. Every
// operation visits the node's children by default; an override decides
// itself whether to call descendInto().
class MarkdownWalker
{
public:
    virtual ~MarkdownWalker() = default;

    // Calls the visit operation of the node's kind.
    void visit(const MarkdownNode &node);
    // Visits the node's children in document order.
    void descendInto(const MarkdownNode &node);

protected:
    virtual void visitDocument(const MarkdownNode &node) { descendInto(node); }
    virtual void visitParagraph(const MarkdownNode &node) { descendInto(node); }
    virtual void visitHeading(const MarkdownNode &node) { descendInto(node); }
    virtual void visitBlockQuote(const MarkdownNode &node) { descendInto(node); }
    virtual void visitOrderedList(const MarkdownNode &node) { descendInto(node); }
    virtual void visitUnorderedList(const MarkdownNode &node) { descendInto(node); }
    virtual void visitListItem(const MarkdownNode &node) { descendInto(node); }
    virtual void visitCodeBlock(const MarkdownNode &node) { descendInto(node); }
    virtual void visitHTMLBlock(const MarkdownNode &node) { descendInto(node); }
    virtual void visitThematicBreak(const MarkdownNode &node) { descendInto(node); }
    virtual void visitTable(const MarkdownNode &node) { descendInto(node); }
    virtual void visitTableHead(const MarkdownNode &node) { descendInto(node); }
    virtual void visitTableRow(const MarkdownNode &node) { descendInto(node); }
    virtual void visitTableCell(const MarkdownNode &node) { descendInto(node); }
    virtual void visitText(const MarkdownNode &node) { descendInto(node); }
    virtual void visitSoftBreak(const MarkdownNode &node) { descendInto(node); }
    virtual void visitLineBreak(const MarkdownNode &node) { descendInto(node); }
    virtual void visitEmphasis(const MarkdownNode &node) { descendInto(node); }
    virtual void visitStrong(const MarkdownNode &node) { descendInto(node); }
    virtual void visitStrikethrough(const MarkdownNode &node) { descendInto(node); }
    virtual void visitInlineCode(const MarkdownNode &node) { descendInto(node); }
    virtual void visitInlineHTML(const MarkdownNode &node) { descendInto(node); }
    virtual void visitLink(const MarkdownNode &node) { descendInto(node); }
    virtual void visitImage(const MarkdownNode &node) { descendInto(node); }
    virtual void visitOther(const MarkdownNode &node) { descendInto(node); }
};

} // namespace Ravelsund

#include "EntryDocuments/MarkdownWalker.h"

namespace Ravelsund {

void MarkdownWalker::visit(const MarkdownNode &node)
{
    using Kind = MarkdownNode::Kind;
    switch (node.kind()) {
    case Kind::Document:
        return visitDocument(node);
    case Kind::Paragraph:
        return visitParagraph(node);
    case Kind::Heading:
        return visitHeading(node);
    case Kind::BlockQuote:
        return visitBlockQuote(node);
    case Kind::OrderedList:
        return visitOrderedList(node);
    case Kind::UnorderedList:
        return visitUnorderedList(node);
    case Kind::ListItem:
        return visitListItem(node);
    case Kind::CodeBlock:
        return visitCodeBlock(node);
    case Kind::HTMLBlock:
        return visitHTMLBlock(node);
    case Kind::ThematicBreak:
        return visitThematicBreak(node);
    case Kind::Table:
        return visitTable(node);
    case Kind::TableHead:
        return visitTableHead(node);
    case Kind::TableRow:
        return visitTableRow(node);
    case Kind::TableCell:
        return visitTableCell(node);
    case Kind::Text:
        return visitText(node);
    case Kind::SoftBreak:
        return visitSoftBreak(node);
    case Kind::LineBreak:
        return visitLineBreak(node);
    case Kind::Emphasis:
        return visitEmphasis(node);
    case Kind::Strong:
        return visitStrong(node);
    case Kind::Strikethrough:
        return visitStrikethrough(node);
    case Kind::InlineCode:
        return visitInlineCode(node);
    case Kind::InlineHTML:
        return visitInlineHTML(node);
    case Kind::Link:
        return visitLink(node);
    case Kind::Image:
        return visitImage(node);
    case Kind::Other:
        return visitOther(node);
    }
}

void MarkdownWalker::descendInto(const MarkdownNode &node)
{
    for (MarkdownNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        visit(child);
}

} // namespace Ravelsund

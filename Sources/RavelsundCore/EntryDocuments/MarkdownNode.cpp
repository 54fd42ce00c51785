#include "EntryDocuments/MarkdownNode.h"

#include "EntryDocuments/MarkdownDocument.h"

#include <cmark-gfm.h>

// Node types of the strikethrough and table extensions; the extension library
// exports them but installs no header that declares them.
extern "C" {
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
}

namespace Ravelsund {

MarkdownNode::Kind MarkdownNode::kind() const
{
    if (!m_node)
        return Kind::Other;
    const cmark_node_type type = cmark_node_get_type(m_node);
    switch (type) {
    case CMARK_NODE_DOCUMENT:
        return Kind::Document;
    case CMARK_NODE_PARAGRAPH:
        return Kind::Paragraph;
    case CMARK_NODE_HEADING:
        return Kind::Heading;
    case CMARK_NODE_BLOCK_QUOTE:
        return Kind::BlockQuote;
    case CMARK_NODE_LIST:
        return cmark_node_get_list_type(m_node) == CMARK_ORDERED_LIST ? Kind::OrderedList : Kind::UnorderedList;
    case CMARK_NODE_ITEM:
        return Kind::ListItem;
    case CMARK_NODE_CODE_BLOCK:
        return Kind::CodeBlock;
    case CMARK_NODE_HTML_BLOCK:
        return Kind::HTMLBlock;
    case CMARK_NODE_THEMATIC_BREAK:
        return Kind::ThematicBreak;
    case CMARK_NODE_TEXT:
        return Kind::Text;
    case CMARK_NODE_SOFTBREAK:
        return Kind::SoftBreak;
    case CMARK_NODE_LINEBREAK:
        return Kind::LineBreak;
    case CMARK_NODE_CODE:
        return Kind::InlineCode;
    case CMARK_NODE_HTML_INLINE:
        return Kind::InlineHTML;
    case CMARK_NODE_EMPH:
        return Kind::Emphasis;
    case CMARK_NODE_STRONG:
        return Kind::Strong;
    case CMARK_NODE_LINK:
        return Kind::Link;
    case CMARK_NODE_IMAGE:
        return Kind::Image;
    default:
        break;
    }
    if (type == CMARK_NODE_STRIKETHROUGH)
        return Kind::Strikethrough;
    if (type == CMARK_NODE_TABLE)
        return Kind::Table;
    if (type == CMARK_NODE_TABLE_CELL)
        return Kind::TableCell;
    if (type == CMARK_NODE_TABLE_ROW) {
        // The table extension marks the head row by its type string.
        return qstrcmp(cmark_node_get_type_string(m_node), "table_header") == 0 ? Kind::TableHead : Kind::TableRow;
    }
    return Kind::Other;
}

int MarkdownNode::headingLevel() const
{
    return m_node && cmark_node_get_type(m_node) == CMARK_NODE_HEADING ? cmark_node_get_heading_level(m_node) : 0;
}

MarkdownNode MarkdownNode::firstChild() const
{
    return MarkdownNode(m_node ? cmark_node_first_child(m_node) : nullptr, m_document);
}

MarkdownNode MarkdownNode::lastChild() const
{
    return MarkdownNode(m_node ? cmark_node_last_child(m_node) : nullptr, m_document);
}

MarkdownNode MarkdownNode::nextSibling() const
{
    return MarkdownNode(m_node ? cmark_node_next(m_node) : nullptr, m_document);
}

int MarkdownNode::childCount() const
{
    int count = 0;
    for (cmark_node *c = m_node ? cmark_node_first_child(m_node) : nullptr; c; c = cmark_node_next(c))
        ++count;
    return count;
}

MarkdownNode MarkdownNode::child(int index) const
{
    cmark_node *c = m_node && index >= 0 ? cmark_node_first_child(m_node) : nullptr;
    for (; c && index > 0; --index)
        c = cmark_node_next(c);
    return MarkdownNode(c, m_document);
}

std::optional<SourceRange> MarkdownNode::range() const
{
    if (!m_node)
        return std::nullopt;
    if (!m_document)
        return placeInSource();
    // Asking for the first inline of a block places all inlines of that
    // block in document order, children before their parents (see
    // MarkdownDocument::lineShifts), so the children an inline looks at are
    // known already and no chain of nested nodes is walked twice or deeply.
    if (const MarkdownDocument::NodeFacts &known = m_document->facts(m_node); known.placed)
        return known.range;
    const std::optional<SourceRange> place = placeInSource();
    // (placing may have grown the table: look the entry up again)
    MarkdownDocument::NodeFacts &facts = m_document->facts(m_node);
    facts.range = place;
    facts.placed = true;
    return place;
}

std::optional<SourceRange> MarkdownNode::placeInSource() const
{
    int startLine = cmark_node_get_start_line(m_node);
    int endLine = cmark_node_get_end_line(m_node);
    if (startLine <= 0 || endLine <= 0)
        return std::nullopt;
    int startColumn = cmark_node_get_start_column(m_node);
    // The parser's end column names the last byte; ours lies one past it.
    int endColumn = cmark_node_get_end_column(m_node) + 1;

    if ((cmark_node_get_type(m_node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE && m_document) {
        // On every line of a paragraph after its first, the parser counts an
        // inline's column from where the line's content starts (after quote
        // signs, indentation and leading blanks) as if that were the
        // paragraph's first column. Count it from the line's start instead.
        // Where a node reaches over a line break inside one inline (a code
        // span, a link target or title, inline HTML), the parser keeps the
        // line it started on and counts the column on past that line's end:
        // carry such a column over into the lines that follow. Lines after
        // the next counted break are too low by the uncounted line feeds
        // before them: the document knows by how much.
        cmark_node *block = m_document->enclosingBlock(m_node);
        if (block) {
            const bool quoted = m_document->isQuoted(block);
            const int firstLine = cmark_node_get_start_line(block);
            const int lastLine = cmark_node_get_end_line(block);
            const int blockOffset = cmark_node_get_start_column(block) - 1;
            const auto contentStart = [&](int line) {
                if (line <= firstLine)
                    return blockOffset;
                const QByteArrayView bytes = m_document->sourceLine(line);
                int lead = 0;
                while (lead < bytes.size() &&
                       (bytes[lead] == ' ' || bytes[lead] == '\t' || (quoted && bytes[lead] == '>')))
                    ++lead;
                return lead;
            };
            const std::vector<int> &shifts = m_document->lineShifts(block);
            const auto place = [&](int &line, int &column) {
                const size_t index = size_t(qMax(0, line - firstLine));
                line += index < shifts.size() ? shifts[index] : shifts.back();
                // Bytes from the start of the line's content.
                qsizetype offset = column - 1 - blockOffset;
                for (;;) {
                    const qsizetype length = m_document->sourceLine(line).size() - contentStart(line);
                    if (offset <= length || line >= lastLine)
                        break;
                    offset -= length + 1;
                    ++line;
                }
                column = int(contentStart(line) + offset + 1);
            };
            place(startLine, startColumn);
            place(endLine, endColumn);
        }
    }

    if (cmark_node_get_type(m_node) == CMARK_NODE_CODE && m_document) {
        // The parser places a code span on its content alone. Widen it to the
        // backtick runs: the closing run is exactly as long as the opening
        // one, and unlike the opening one it cannot follow an escaped tick.
        const QByteArrayView closing = m_document->sourceLine(endLine);
        qsizetype ticks = 0;
        for (qsizetype i = endColumn - 1; i >= 0 && i < closing.size() && closing[i] == '`'; ++i)
            ++ticks;
        const QByteArrayView opening = m_document->sourceLine(startLine);
        const qsizetype from = startColumn - 1 - ticks;
        bool opened = ticks > 0 && from >= 0 && startColumn - 1 <= opening.size();
        for (qsizetype i = from; opened && i < startColumn - 1; ++i)
            opened = opening[i] == '`';
        if (opened) {
            startColumn -= int(ticks);
            endColumn += int(ticks);
        }
    }
    const cmark_node_type type = cmark_node_get_type(m_node);
    if ((type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) && m_document) {
        // A link whose text runs over a line break is placed on the line of
        // its closing bracket. Its opening bracket stands right before its
        // first child. An autolink ("<https://…>") is placed as if it
        // stood at the paragraph's first column; its text lies between its
        // angle brackets.
        const std::optional<SourceRange> first = firstChild().range();
        const std::optional<SourceRange> last = lastChild().range();
        const auto writtenBefore = [&](const SourcePosition &at, QByteArrayView opener) {
            const QByteArrayView line = m_document->sourceLine(at.line);
            const qsizetype from = at.column - 1 - opener.size();
            return from >= 0 && from + opener.size() <= line.size() && line.sliced(from, opener.size()) == opener;
        };
        if (first && writtenBefore(first->start, type == CMARK_NODE_LINK ? "[" : "![")) {
            startLine = first->start.line;
            startColumn = first->start.column - (type == CMARK_NODE_LINK ? 1 : 2);
        } else if (type == CMARK_NODE_LINK && first && last && writtenBefore(first->start, "<")) {
            const QByteArrayView closing = m_document->sourceLine(last->end.line);
            const qsizetype at = last->end.column - 1;
            if (at >= 0 && at < closing.size() && closing[at] == '>') {
                startLine = first->start.line;
                startColumn = first->start.column - 1;
                endLine = last->end.line;
                endColumn = last->end.column + 1;
            }
        }
    }
    if ((type == CMARK_NODE_EMPH || type == CMARK_NODE_STRONG || type == CMARK_NODE_STRIKETHROUGH) && m_document) {
        // Where emphasis and strong share a run of delimiters ("***a** b*"),
        // the parser gives both nodes the whole run, and it ends struck
        // through text on the line it began. Each node's own delimiters
        // stand right before its first child and after its last.
        const std::optional<SourceRange> first = firstChild().range();
        const std::optional<SourceRange> last = lastChild().range();
        qsizetype count = type == CMARK_NODE_EMPH ? 1 : 2;
        if (type == CMARK_NODE_STRIKETHROUGH && first) {
            // One tilde or two, as written before the first child.
            const QByteArrayView line = m_document->sourceLine(first->start.line);
            const qsizetype at = first->start.column - 2;
            count = at >= 1 && at < line.size() && line[at] == '~' && line[at - 1] == '~' ? 2 : 1;
        }
        const char mark = type == CMARK_NODE_STRIKETHROUGH ? '~' : '*';
        const char other = type == CMARK_NODE_STRIKETHROUGH ? '~' : '_';
        if (first && last) {
            const SourcePosition start{first->start.line, first->start.column - int(count)};
            const SourcePosition end{last->end.line, last->end.column + int(count)};
            const auto delimiters = [&](const SourcePosition &at) {
                const QByteArrayView line = m_document->sourceLine(at.line);
                const qsizetype from = at.column - 1;
                if (from < 0 || from + count > line.size())
                    return false;
                for (qsizetype i = from; i < from + count; ++i) {
                    if (line[i] != mark && line[i] != other)
                        return false;
                }
                return true;
            };
            const SourcePosition closing{end.line, end.column - int(count)};
            if (delimiters(start) && delimiters(closing))
                return SourceRange{start, end};
        }
    }
    return SourceRange{{startLine, startColumn}, {endLine, endColumn}};
}

} // namespace Ravelsund

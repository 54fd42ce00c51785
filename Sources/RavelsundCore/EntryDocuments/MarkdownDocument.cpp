#include "EntryDocuments/MarkdownDocument.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cstdint>
#include <mutex>

namespace Ravelsund {

namespace {

// Registering the extensions touches global lists inside the library: once.
void registerExtensions()
{
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

} // namespace

MarkdownDocument::MarkdownDocument(const QString &text) : m_source(text.toUtf8())
{
    m_lineStarts.push_back(0);
    for (qsizetype i = 0; i < m_source.size(); ++i) {
        if (m_source[i] == '\n')
            m_lineStarts.push_back(i + 1);
    }

    registerExtensions();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char *name : {"strikethrough", "table"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, m_source.constData(), size_t(m_source.size()));
    m_root = cmark_parser_finish(parser);
    cmark_parser_free(parser);
}

MarkdownDocument::~MarkdownDocument()
{
    if (m_root)
        cmark_node_free(m_root);
}

QByteArrayView MarkdownDocument::sourceLine(int line) const
{
    if (line < 1 || size_t(line) > m_lineStarts.size())
        return {};
    const qsizetype start = m_lineStarts[size_t(line - 1)];
    const qsizetype end = size_t(line) < m_lineStarts.size() ? m_lineStarts[size_t(line)] - 1 : m_source.size();
    return QByteArrayView(m_source.constData() + start, end - start);
}

MarkdownDocument::NodeFacts &MarkdownDocument::facts(cmark_node *node) const
{
    // Nothing else of ours or the parser's sets a node's user data.
    auto number = reinterpret_cast<std::uintptr_t>(cmark_node_get_user_data(node));
    if (number == 0) {
        m_facts.emplace_back();
        number = m_facts.size();
        cmark_node_set_user_data(node, reinterpret_cast<void *>(number));
    }
    return m_facts[number - 1];
}

cmark_node *MarkdownDocument::enclosingBlock(cmark_node *node) const
{
    // Walk up to the block or to an inline that knows it, then tell every
    // inline on the way, so nested inlines are walked once in all.
    std::vector<cmark_node *> path;
    cmark_node *block = cmark_node_parent(node);
    for (; block && (cmark_node_get_type(block) & CMARK_NODE_TYPE_MASK) != CMARK_NODE_TYPE_BLOCK;
         block = cmark_node_parent(block)) {
        if (cmark_node *known = facts(block).block) {
            block = known;
            break;
        }
        path.push_back(block);
    }
    facts(node).block = block;
    for (cmark_node *inlineNode : path)
        facts(inlineNode).block = block;
    return block;
}

bool MarkdownDocument::isQuoted(cmark_node *block) const
{
    if (const auto known = m_quoted.find(block); known != m_quoted.end())
        return known->second;
    bool quoted = false;
    for (cmark_node *p = cmark_node_parent(block); p && !quoted; p = cmark_node_parent(p))
        quoted = cmark_node_get_type(p) == CMARK_NODE_BLOCK_QUOTE;
    m_quoted.emplace(block, quoted);
    return quoted;
}

const std::vector<int> &MarkdownDocument::lineShifts(cmark_node *block) const
{
    if (const auto known = m_lineShifts.find(block); known != m_lineShifts.end())
        return known->second;
    // The parser counts a line only at a soft break or a hard break made of
    // trailing spaces. A line feed inside a code span, inline HTML, a link's
    // target, title or label, or after a backslash break goes uncounted, and
    // every later inline of the block reports a line too low. Each counted
    // break follows the inline that ended last, on that inline's own line,
    // so the line after the break is known once that inline is placed.
    // The entry is filled while walking: the inlines placed on the way read
    // the shifts found so far.
    std::vector<int> &shifts = m_lineShifts[block];
    shifts.push_back(0);
    const int firstLine = cmark_node_get_start_line(block);
    int lastEndLine = firstLine;
    cmark_iter *iter = cmark_iter_new(block);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (node == block)
            continue;
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            QByteArrayView line = sourceLine(lastEndLine);
            if (line.endsWith('\r'))
                line.chop(1);
            if (type == CMARK_NODE_LINEBREAK && line.endsWith('\\'))
                continue; // a backslash break: uncounted
            const int reported = firstLine + int(shifts.size());
            shifts.push_back(lastEndLine + 1 - reported);
            continue;
        }
        // A leaf is only entered; a node with children is left after them.
        if (event == CMARK_EVENT_EXIT || !cmark_node_first_child(node)) {
            if (const std::optional<SourceRange> range = MarkdownNode(node, this).range())
                lastEndLine = range->end.line;
        }
    }
    cmark_iter_free(iter);
    return shifts;
}

} // namespace Ravelsund

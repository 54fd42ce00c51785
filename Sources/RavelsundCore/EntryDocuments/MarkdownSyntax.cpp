#include "EntryDocuments/MarkdownSyntax.h"

#include "EntryDocuments/MarkdownDocument.h"
#include "EntryDocuments/ProseWords.h"
#include "EntryDocuments/TextPositions.h"

#include <algorithm>
#include <optional>

namespace Ravelsund::MarkdownSyntax {

namespace {

using Kind = StyleSpan::Kind;

// Walks the tree in document order with a stack of its own, so a text of
// deeply nested quotes or lists cannot exhaust the call stack. Every node's
// spans come before its children's, so a walk in pre-order gives the order
// the editor applies them in.
class SpanWalker final
{
public:
    SpanWalker(const QString &text, std::vector<StyleSpan> &spans, std::vector<TextRange> *prose)
        : m_positions(text), m_text(text), m_spans(spans), m_prose(prose)
    {
    }

    void walk(const MarkdownNode &root, Analysis *analysis = nullptr)
    {
        findQuoteMarkerLines(root);
        for (MarkdownNode block = root.firstChild(); !block.isNull(); block = block.nextSibling()) {
            if (analysis) {
                const auto whole = range(block);
                if (whole) {
                    if (isCut(whole->location))
                        analysis->cuts.push_back({whole->location, m_spans.size(), m_prose ? m_prose->size() : 0});
                    analysis->lastBlockEnd = whole->end();
                    analysis->lastBlockIsRaw = block.kind() == MarkdownNode::Kind::CodeBlock ||
                                               block.kind() == MarkdownNode::Kind::HTMLBlock;
                }
            }
            walkFrom(block);
        }
    }

private:
    bool isCut(qsizetype offset) const
    {
        const qsizetype line = m_positions.lineIndex(offset);
        if (m_positions.starts()[size_t(line)] != offset || offset >= m_text.size() || m_text[offset].isSpace())
            return false;
        return line == 0 || m_positions.line(line - 1).trimmed().isEmpty();
    }

    void walkFrom(const MarkdownNode &start)
    {
        // Nodes still to visit, the next one last.
        std::vector<MarkdownNode> pending{start};
        while (!pending.empty()) {
            const MarkdownNode node = pending.back();
            pending.pop_back();
            if (!visit(node))
                continue;
            const std::size_t before = pending.size();
            for (MarkdownNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
                pending.push_back(child);
            std::reverse(pending.begin() + qsizetype(before), pending.end());
        }
    }

    std::optional<TextRange> range(const MarkdownNode &node) const
    {
        const std::optional<SourceRange> source = node.range();
        if (!source)
            return std::nullopt;
        const qsizetype location = m_positions.offset(source->start);
        return TextRange{location, qMax<qsizetype>(0, m_positions.offset(source->end) - location)};
    }

    // Adds the node's own spans; true when its children are to be walked.
    bool visit(const MarkdownNode &node)
    {
        using NodeKind = MarkdownNode::Kind;
        switch (node.kind()) {
        case NodeKind::Heading:
            return visitHeading(node);
        case NodeKind::Emphasis:
            return inlineNode(node, Kind::Emphasis);
        case NodeKind::Strong:
            return inlineNode(node, Kind::Strong);
        case NodeKind::Strikethrough:
            return inlineNode(node, Kind::Strikethrough);
        case NodeKind::InlineCode:
            visitInlineCode(node);
            return false;
        case NodeKind::CodeBlock:
            visitCodeBlock(node);
            return false;
        case NodeKind::Link:
            return inlineNode(node, Kind::Link);
        case NodeKind::Image:
            inlineNode(node, Kind::Image);
            return false; // the alternative text is not styled
        case NodeKind::BlockQuote:
            return visitBlockQuote(node);
        case NodeKind::ListItem: {
            const auto whole = range(node);
            const auto first = range(node.firstChild());
            if (whole && first)
                add({whole->location, first->location - whole->location}, Kind::Marker);
            return true;
        }
        case NodeKind::ThematicBreak:
            if (const auto whole = range(node))
                add(*whole, Kind::Marker);
            return false;
        case NodeKind::Text:
            if (m_prose) {
                if (const auto whole = range(node); whole && whole->length > 0)
                    m_prose->push_back(*whole);
            }
            return false;
        case NodeKind::HTMLBlock:
        case NodeKind::InlineHTML:
            if (const auto whole = range(node))
                add(*whole, Kind::HTML);
            return false;
        default:
            return true;
        }
    }

    bool visitHeading(const MarkdownNode &node)
    {
        const auto whole = range(node);
        if (!whole)
            return false;
        add(*whole, Kind::heading(node.headingLevel()));
        if (source(*whole).startsWith(QLatin1Char('#'))) {
            const auto first = range(node.firstChild());
            if (first)
                add({whole->location, first->location - whole->location}, Kind::Marker);
            else
                add(*whole, Kind::Marker);
        }
        return true;
    }

    void visitInlineCode(const MarkdownNode &node)
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, Kind::InlineCode);
        const QStringView text = source(*whole);
        qsizetype ticks = 0;
        while (ticks < text.size() && text[ticks] == QLatin1Char('`'))
            ++ticks;
        if (ticks > 0) {
            add({whole->location, ticks}, Kind::Marker);
            add({whole->end() - ticks, ticks}, Kind::Marker);
        }
    }

    void visitCodeBlock(const MarkdownNode &node)
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, Kind::CodeBlock);
        const QStringView text = source(*whole);
        if (!text.startsWith(u"```") && !text.startsWith(u"~~~"))
            return;
        const qsizetype firstFeed = text.indexOf(QLatin1Char('\n'));
        add({whole->location, firstFeed < 0 ? whole->length : firstFeed}, Kind::Marker);
        const qsizetype lastFeed = text.lastIndexOf(QLatin1Char('\n'));
        if (firstFeed >= 0 && lastFeed != firstFeed)
            add({whole->location + lastFeed + 1, whole->length - lastFeed - 1}, Kind::Marker);
    }

    // The lines a quote covers, first and last, as line indexes.
    std::optional<std::pair<qsizetype, qsizetype>> quoteLines(const MarkdownNode &node) const
    {
        const auto whole = range(node);
        if (!whole || whole->length == 0)
            return std::nullopt;
        return std::pair{m_positions.lineIndex(whole->location), m_positions.lineIndex(whole->end() - 1)};
    }

    // Each line's quote signs are marked once, by the innermost quote that
    // covers the line: it comes last in document order, after its own span,
    // so the signs of the outer quotes on that line would be coloured over
    // anyway. This keeps the markers linear in the lines, however deep
    // the quotes nest.
    void findQuoteMarkerLines(const MarkdownNode &root)
    {
        std::vector<std::pair<qsizetype, qsizetype>> quotes; // lines of each quote, in document order
        std::vector<MarkdownNode> pending{root};
        while (!pending.empty()) {
            const MarkdownNode node = pending.back();
            pending.pop_back();
            const MarkdownNode::Kind kind = node.kind();
            if (kind == MarkdownNode::Kind::BlockQuote) {
                // (numbered as visitBlockQuote counts them: a quote without
                // a place is left with its children, as there)
                if (!range(node))
                    continue;
                quotes.push_back(quoteLines(node).value_or(std::pair<qsizetype, qsizetype>{0, -1}));
            }
            // Quotes live among the blocks only.
            if (kind != MarkdownNode::Kind::Document && kind != MarkdownNode::Kind::BlockQuote &&
                kind != MarkdownNode::Kind::OrderedList && kind != MarkdownNode::Kind::UnorderedList &&
                kind != MarkdownNode::Kind::ListItem)
                continue;
            const std::size_t before = pending.size();
            for (MarkdownNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
                pending.push_back(child);
            std::reverse(pending.begin() + qsizetype(before), pending.end());
        }
        // Later quotes first; each line goes to the first quote that claims
        // it, skipping claimed lines through `next`.
        const qsizetype lineCount = m_positions.lineCount();
        m_markerOwner.assign(size_t(lineCount), -1);
        std::vector<qsizetype> next(size_t(lineCount) + 1);
        for (qsizetype i = 0; i <= lineCount; ++i)
            next[size_t(i)] = i;
        const auto findFree = [&](qsizetype line) {
            qsizetype root = line;
            while (next[size_t(root)] != root)
                root = next[size_t(root)];
            while (next[size_t(line)] != root) {
                const qsizetype up = next[size_t(line)];
                next[size_t(line)] = root;
                line = up;
            }
            return root;
        };
        for (qsizetype q = qsizetype(quotes.size()) - 1; q >= 0; --q) {
            const auto [first, last] = quotes[size_t(q)];
            for (qsizetype line = findFree(qMax<qsizetype>(0, first)); line <= last && line < lineCount;
                 line = findFree(line + 1)) {
                m_markerOwner[size_t(line)] = q;
                next[size_t(line)] = line + 1;
            }
        }
    }

    bool visitBlockQuote(const MarkdownNode &node)
    {
        const auto whole = range(node);
        if (!whole)
            return false;
        const qsizetype index = m_quoteCount++;
        add(*whole, Kind::Quote);
        const auto lines = quoteLines(node);
        if (!lines)
            return true;
        for (qsizetype line = lines->first; line <= lines->second; ++line) {
            if (m_markerOwner[size_t(line)] != index)
                continue;
            const QStringView text = m_positions.line(line);
            qsizetype prefix = 0;
            bool quoteSign = false;
            while (prefix < text.size() && (text[prefix] == QLatin1Char(' ') || text[prefix] == QLatin1Char('>'))) {
                quoteSign = quoteSign || text[prefix] == QLatin1Char('>');
                ++prefix;
            }
            if (quoteSign)
                add({m_positions.starts()[size_t(line)], prefix}, Kind::Marker);
        }
        return true;
    }

    QStringView source(const TextRange &range) const { return QStringView(m_text).mid(range.location, range.length); }

    void add(const TextRange &range, Kind kind)
    {
        if (range.length > 0)
            m_spans.push_back({range, kind});
    }

    bool inlineNode(const MarkdownNode &node, Kind kind)
    {
        const auto whole = range(node);
        if (!whole)
            return false;
        add(*whole, kind);
        markersAround(node, *whole);
        return true;
    }

    // The syntax before the first child and after the last: the stars of
    // emphasis, a link's bracket and its target.
    void markersAround(const MarkdownNode &node, const TextRange &whole)
    {
        const auto first = range(node.firstChild());
        const auto last = range(node.lastChild());
        if (!first || !last)
            return;
        add({whole.location, first->location - whole.location}, Kind::Marker);
        add({last->end(), whole.end() - last->end()}, Kind::Marker);
    }

    TextPositions m_positions;
    const QString &m_text;
    std::vector<StyleSpan> &m_spans;
    std::vector<TextRange> *m_prose;
    std::vector<qsizetype> m_markerOwner; // by line: the number of the quote marking it, or -1
    qsizetype m_quoteCount = 0;           // quotes visited so far
};

} // namespace

std::vector<StyleSpan> spans(const QString &text)
{
    return spans(text, nullptr);
}

std::vector<StyleSpan> spans(const QString &text, std::vector<TextRange> *prose)
{
    std::vector<StyleSpan> result;
    const MarkdownDocument document(text);
    SpanWalker walker(text, result, prose);
    walker.walk(document.root());
    return result;
}

qsizetype mdxStatementsLength(QStringView text)
{
    const auto startsStatement = [](QStringView line) {
        for (QStringView word : {u"import", u"export"}) {
            if (line.startsWith(word) && line.size() > word.size()) {
                const QChar next = line[word.size()];
                if (next == u' ' || next == u'\t' || next == u'{' || next == u'*' || next == u'"' || next == u'\'')
                    return true;
            }
        }
        return false;
    };
    qsizetype position = 0;
    qsizetype end = 0;
    bool inStatement = false;
    while (position < text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', position);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.sliced(position, lineEnd - position);
        if (line.trimmed().isEmpty()) {
            // A statement runs to the next blank line.
            inStatement = false;
        } else if (inStatement || startsStatement(line)) {
            inStatement = true;
            end = lineEnd;
        } else {
            break;
        }
        position = lineEnd + 1;
    }
    return end;
}

Analysis analyse(const QString &text, bool mdx, bool frontMatter)
{
    if (const qsizetype head = frontMatter ? ProseWords::frontMatterLength(text) : 0; head > 0) {
        // The block is data; what follows it is parsed as a text of its own
        // and moved behind it.
        Analysis rest = analyse(text.mid(head), mdx, false);
        Analysis analysis;
        const qsizetype blockEnd = text.at(head - 1) == u'\n' ? head - 1 : head;
        analysis.spans.reserve(rest.spans.size() + 1);
        analysis.spans.push_back(StyleSpan{{0, blockEnd}, StyleSpan::Kind::CodeBlock});
        for (StyleSpan &span : rest.spans) {
            span.range.location += head;
            analysis.spans.push_back(span);
        }
        analysis.prose = std::move(rest.prose);
        for (TextRange &range : analysis.prose)
            range.location += head;
        analysis.cuts.push_back({});
        for (const Cut &cut : rest.cuts)
            analysis.cuts.push_back({cut.offset + head, cut.spanIndex + 1, cut.proseIndex});
        analysis.lastBlockEnd = rest.lastBlockEnd > 0 ? rest.lastBlockEnd + head : blockEnd;
        analysis.lastBlockIsRaw = rest.lastBlockEnd > 0 && rest.lastBlockIsRaw;
        return analysis;
    }
    Analysis analysis;
    const MarkdownDocument document(text);
    SpanWalker walker(text, analysis.spans, &analysis.prose);
    walker.walk(document.root(), &analysis);
    const qsizetype statements = mdx ? mdxStatementsLength(text) : 0;
    if (statements == 0)
        return analysis;

    // Markdown's reading of the statements goes; one code span takes its
    // place. (What reaches past them is cut to start after them.)
    const auto trim = [statements](auto &ranges, auto rangeOf) {
        std::size_t removed = 0;
        std::erase_if(ranges, [&](auto &item) {
            TextRange &range = rangeOf(item);
            if (range.location >= statements)
                return false;
            if (range.end() <= statements) {
                ++removed;
                return true;
            }
            range = {statements, range.end() - statements};
            return false;
        });
        return removed;
    };
    const std::size_t spansRemoved = trim(analysis.spans, [](StyleSpan &span) -> TextRange & { return span.range; });
    const std::size_t proseRemoved = trim(analysis.prose, [](TextRange &range) -> TextRange & { return range; });
    analysis.spans.insert(analysis.spans.begin(), StyleSpan{{0, statements}, StyleSpan::Kind::CodeBlock});
    std::erase_if(analysis.cuts, [statements](const Cut &cut) { return cut.offset > 0 && cut.offset < statements; });
    for (Cut &cut : analysis.cuts) {
        if (cut.offset == 0)
            continue;
        cut.spanIndex = cut.spanIndex - spansRemoved + 1;
        cut.proseIndex -= proseRemoved;
    }
    return analysis;
}

} // namespace Ravelsund::MarkdownSyntax

#include "EntryDocuments/MarkdownSyntax.h"

#include "EntryDocuments/MarkdownDocument.h"
#include "EntryDocuments/MarkdownWalker.h"
#include "EntryDocuments/TextPositions.h"

#include <optional>

namespace Ravelsund::MarkdownSyntax {

namespace {

using Kind = StyleSpan::Kind;

class SpanWalker final : public MarkdownWalker
{
public:
    SpanWalker(const QString &text, std::vector<StyleSpan> &spans) : m_positions(text), m_text(text), m_spans(spans) {}

    std::optional<TextRange> range(const MarkdownNode &node) const
    {
        const std::optional<SourceRange> source = node.range();
        if (!source)
            return std::nullopt;
        const qsizetype location = m_positions.offset(source->start);
        return TextRange{location, qMax<qsizetype>(0, m_positions.offset(source->end) - location)};
    }

protected:
    void visitHeading(const MarkdownNode &node) override
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, Kind::heading(node.headingLevel()));
        if (source(*whole).startsWith(QLatin1Char('#'))) {
            const auto first = range(node.firstChild());
            if (first)
                add({whole->location, first->location - whole->location}, Kind::Marker);
            else
                add(*whole, Kind::Marker);
        }
        descendInto(node);
    }

    void visitEmphasis(const MarkdownNode &node) override { inlineNode(node, Kind::Emphasis); }
    void visitStrong(const MarkdownNode &node) override { inlineNode(node, Kind::Strong); }
    void visitStrikethrough(const MarkdownNode &node) override { inlineNode(node, Kind::Strikethrough); }

    void visitInlineCode(const MarkdownNode &node) override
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

    void visitCodeBlock(const MarkdownNode &node) override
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

    void visitLink(const MarkdownNode &node) override
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, Kind::Link);
        markersAround(node, *whole);
        descendInto(node);
    }

    void visitImage(const MarkdownNode &node) override
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, Kind::Image);
        markersAround(node, *whole);
    }

    void visitBlockQuote(const MarkdownNode &node) override
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, Kind::Quote);
        qsizetype offset = whole->location;
        while (offset < whole->end()) {
            // (lastIndexOf counts a negative start from the end: guard it)
            const qsizetype lineStart = offset > 0 ? m_text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1 : 0;
            const qsizetype feed = m_text.indexOf(QLatin1Char('\n'), offset);
            const qsizetype lineEnd = feed < 0 ? m_text.size() : feed + 1;
            const QStringView line = QStringView(m_text).mid(lineStart, lineEnd - lineStart);
            qsizetype prefix = 0;
            while (prefix < line.size() && (line[prefix] == QLatin1Char(' ') || line[prefix] == QLatin1Char('>')))
                ++prefix;
            if (prefix > 0 && line.contains(QLatin1Char('>')))
                add({lineStart, prefix}, Kind::Marker);
            if (lineEnd <= offset)
                break;
            offset = lineEnd;
        }
        descendInto(node);
    }

    void visitListItem(const MarkdownNode &node) override
    {
        const auto whole = range(node);
        const auto first = range(node.firstChild());
        if (whole && first)
            add({whole->location, first->location - whole->location}, Kind::Marker);
        descendInto(node);
    }

    void visitThematicBreak(const MarkdownNode &node) override
    {
        if (const auto whole = range(node))
            add(*whole, Kind::Marker);
    }

    void visitHTMLBlock(const MarkdownNode &node) override
    {
        if (const auto whole = range(node))
            add(*whole, Kind::HTML);
    }

    void visitInlineHTML(const MarkdownNode &node) override
    {
        if (const auto whole = range(node))
            add(*whole, Kind::HTML);
    }

private:
    QStringView source(const TextRange &range) const { return QStringView(m_text).mid(range.location, range.length); }

    void add(const TextRange &range, Kind kind)
    {
        if (range.length > 0)
            m_spans.push_back({range, kind});
    }

    void inlineNode(const MarkdownNode &node, Kind kind)
    {
        const auto whole = range(node);
        if (!whole)
            return;
        add(*whole, kind);
        markersAround(node, *whole);
        descendInto(node);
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
};

} // namespace

std::vector<StyleSpan> spans(const QString &text)
{
    std::vector<StyleSpan> result;
    const MarkdownDocument document(text);
    SpanWalker walker(text, result);
    walker.descendInto(document.root());
    return result;
}

} // namespace Ravelsund::MarkdownSyntax

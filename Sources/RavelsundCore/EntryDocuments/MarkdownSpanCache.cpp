#include "EntryDocuments/MarkdownSpanCache.h"

#include "EntryDocuments/ProseWords.h"

#include <algorithm>

namespace Ravelsund {

namespace {

qsizetype lineStart(const QString &text, qsizetype offset)
{
    return offset > 0 ? text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1 : 0;
}

qsizetype lineEnd(const QString &text, qsizetype offset)
{
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), offset);
    return feed < 0 ? text.size() : feed;
}

} // namespace

TextRange MarkdownSpanCache::parseAll(const QString &text)
{
    m_text = text;
    m_analysis = MarkdownSyntax::analyse(text, m_mdx, m_frontMatter);
    m_bodyStart = m_frontMatter ? ProseWords::frontMatterLength(text) : 0;
    m_statementsEnd = m_mdx ? m_bodyStart + MarkdownSyntax::mdxStatementsLength(QStringView(text).sliced(m_bodyStart)) : 0;
    // A link reference definition ("[name]: target") reaches links
    // anywhere in the text: a text that may hold one is parsed whole.
    m_partsAllowed = !text.contains(u"]:");
    return {0, text.size()};
}

void MarkdownSpanCache::setText(const QString &text)
{
    parseAll(text);
}

void MarkdownSpanCache::setMDX(bool mdx)
{
    if (mdx == m_mdx)
        return;
    m_mdx = mdx;
    parseAll(m_text);
}

void MarkdownSpanCache::setFrontMatter(bool frontMatter)
{
    if (frontMatter == m_frontMatter)
        return;
    m_frontMatter = frontMatter;
    parseAll(m_text);
}

TextRange MarkdownSpanCache::applyEdit(const QString &newText, qsizetype position, qsizetype removed, qsizetype added)
{
    const QString &old = m_text;
    if (position < 0 || removed < 0 || added < 0 || position + removed > old.size() ||
        old.size() - removed + added != newText.size() || position + added > newText.size())
        return parseAll(newText);

    // An edit that makes a definition (its "]:" may be typed last, or
    // joined from two lines) makes the text one to parse whole.
    const auto touchesDefinition = [](const QString &text, qsizetype from, qsizetype to) {
        const qsizetype start = lineStart(text, from);
        const QStringView lines = QStringView(text).sliced(start, lineEnd(text, to) - start);
        return lines.contains(u"]:");
    };
    if (!m_partsAllowed || touchesDefinition(newText, position, position + added))
        return parseAll(newText);
    // An edit in (or right after) the statements at the top of an MDX text
    // may end them or make more of them.
    if (m_mdx && position <= m_statementsEnd + 1)
        return parseAll(newText);
    // An edit in (or right after) the front matter block may end or extend
    // it, and one in a text that opens a block not closed yet may close it.
    if (m_frontMatter &&
        (position <= m_bodyStart + 1 ||
         (m_bodyStart == 0 && (newText.startsWith(u"---") || newText.startsWith(u"+++")))))
        return parseAll(newText);

    const std::vector<MarkdownSyntax::Cut> &cuts = m_analysis.cuts;
    // The part starts at the last cut before the edit (its first character
    // stays as it was) …
    MarkdownSyntax::Cut first;
    for (const MarkdownSyntax::Cut &cut : cuts) {
        if (cut.offset >= position)
            break;
        first = cut;
    }
    // … and ends at the first cut whose blank line before it the edit left
    // alone; none: at the end of the text.
    const qsizetype delta = added - removed;
    std::optional<MarkdownSyntax::Cut> last;
    for (const MarkdownSyntax::Cut &cut : cuts) {
        if (cut.offset <= first.offset || cut.offset == 0)
            continue;
        const qsizetype blankLine = lineStart(old, cut.offset - 1);
        if (position + removed < blankLine && position < blankLine) {
            last = cut;
            break;
        }
    }
    const qsizetype partStart = first.offset;
    const qsizetype partEnd = last ? last->offset + delta : newText.size();
    const qsizetype partLength = partEnd - partStart;
    const MarkdownSyntax::Analysis inner =
        MarkdownSyntax::analyse(newText.mid(partStart, partLength), m_mdx && partStart == m_bodyStart,
                                m_frontMatter && partStart == 0);
    if (last) {
        // A fence or HTML block still open at the part's end would run on
        // into the text after it.
        qsizetype contentEnd = partLength;
        while (contentEnd > 0 && newText[partStart + contentEnd - 1].isSpace())
            --contentEnd;
        // (also inside a quote or list item, where the parser may let it
        // run on)
        for (const StyleSpan &span : inner.spans) {
            const bool raw = span.kind.tag == StyleSpan::Kind::CodeBlock || span.kind.tag == StyleSpan::Kind::HTML;
            if (raw && span.range.end() > contentEnd)
                return parseAll(newText);
        }
    }

    MarkdownSyntax::Analysis merged;
    const std::size_t spansAfter = last ? last->spanIndex : m_analysis.spans.size();
    const std::size_t proseAfter = last ? last->proseIndex : m_analysis.prose.size();
    merged.spans.reserve(m_analysis.spans.size() + inner.spans.size());
    merged.spans.insert(merged.spans.end(), m_analysis.spans.begin(), m_analysis.spans.begin() + qsizetype(first.spanIndex));
    for (StyleSpan span : inner.spans) {
        span.range.location += partStart;
        merged.spans.push_back(span);
    }
    const std::size_t newSpansAfter = merged.spans.size();
    for (auto span = m_analysis.spans.begin() + qsizetype(spansAfter); span != m_analysis.spans.end(); ++span)
        merged.spans.push_back({{span->range.location + delta, span->range.length}, span->kind});

    merged.prose.insert(merged.prose.end(), m_analysis.prose.begin(), m_analysis.prose.begin() + qsizetype(first.proseIndex));
    for (TextRange range : inner.prose) {
        range.location += partStart;
        merged.prose.push_back(range);
    }
    const std::size_t newProseAfter = merged.prose.size();
    for (auto range = m_analysis.prose.begin() + qsizetype(proseAfter); range != m_analysis.prose.end(); ++range)
        merged.prose.push_back({range->location + delta, range->length});

    for (const MarkdownSyntax::Cut &cut : cuts) {
        if (cut.offset < partStart)
            merged.cuts.push_back(cut);
    }
    for (const MarkdownSyntax::Cut &cut : inner.cuts)
        merged.cuts.push_back({cut.offset + partStart, cut.spanIndex + first.spanIndex, cut.proseIndex + first.proseIndex});
    if (last) {
        for (const MarkdownSyntax::Cut &cut : cuts) {
            if (cut.offset >= last->offset)
                merged.cuts.push_back({cut.offset + delta, cut.spanIndex - spansAfter + newSpansAfter,
                                       cut.proseIndex - proseAfter + newProseAfter});
        }
        merged.lastBlockEnd = m_analysis.lastBlockEnd + delta;
        merged.lastBlockIsRaw = m_analysis.lastBlockIsRaw;
    } else {
        merged.lastBlockEnd = partStart + inner.lastBlockEnd;
        merged.lastBlockIsRaw = inner.lastBlockIsRaw;
    }

    m_analysis = std::move(merged);
    if (m_mdx)
        m_statementsEnd = m_bodyStart + MarkdownSyntax::mdxStatementsLength(QStringView(newText).sliced(m_bodyStart));
    m_text = newText;
    return {partStart, partEnd - partStart};
}

} // namespace Ravelsund

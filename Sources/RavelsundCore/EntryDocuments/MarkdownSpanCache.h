#pragma once

#include "EntryDocuments/MarkdownSyntax.h"

#include <QString>

namespace Ravelsund {

// The colouring of a Markdown text kept up to date edit by edit: an edit
// parses again only the top-level blocks around it, from the cut before it
// to the first cut after it, and keeps the spans of the rest (moved by the
// change in length). It parses the whole text again whenever a part could
// change more than its own blocks: in a text with a link reference
// definition (or what may become one), and when a fence or HTML block is
// left open at the end of the part.
class MarkdownSpanCache
{
public:
    // Parses the whole text.
    void setText(const QString &text);

    // The text after one edit: `removed` units at `position` of the old text
    // were replaced by `added` units. Returns the part of the new text whose
    // spans were worked out anew; everything outside it kept its spans.
    TextRange applyEdit(const QString &newText, qsizetype position, qsizetype removed, qsizetype added);

    // MDX: the import and export statements at the top are code. Changing
    // it parses the whole text again.
    void setMDX(bool mdx);
    bool isMDX() const { return m_mdx; }
    // The text is a whole file: a front matter block at its top is data,
    // not Markdown. Changing it parses the whole text again.
    void setFrontMatter(bool frontMatter);
    bool hasFrontMatter() const { return m_frontMatter; }

    const QString &text() const { return m_text; }
    const std::vector<StyleSpan> &spans() const { return m_analysis.spans; }
    const std::vector<TextRange> &prose() const { return m_analysis.prose; }

private:
    TextRange parseAll(const QString &text);

    QString m_text;
    MarkdownSyntax::Analysis m_analysis;
    bool m_partsAllowed = true; // false: every edit parses the whole text
    bool m_mdx = false;
    bool m_frontMatter = false;
    qsizetype m_bodyStart = 0;     // where the front matter block ends
    qsizetype m_statementsEnd = 0; // MDX: where the statements at the top end
};

} // namespace Ravelsund

#pragma once

#include "EntryDocuments/StyleSpan.h"

#include <QString>
#include <vector>

namespace Ravelsund::MarkdownSyntax {

// The colouring of a Markdown text, in document order, depth first: for each
// node its own span, then its markers, then the spans of its children. An
// editor applying them in order lets markers and inner elements win.
std::vector<StyleSpan> spans(const QString &text);

// The same, and into `prose` (when given) the ranges of the text's plain
// words in document order: the text of paragraphs, headings, lists, quotes,
// tables and link texts, never code, HTML or a link's target.
std::vector<StyleSpan> spans(const QString &text, std::vector<TextRange> *prose);

// A place where the text can be cut in two that parse on their own as they
// parse together: the start of a top-level block at the start of a line,
// after a blank line (or at the very start), unindented. `spanIndex` and
// `proseIndex` count the spans and prose ranges before it.
struct Cut
{
    qsizetype offset = 0;
    std::size_t spanIndex = 0;
    std::size_t proseIndex = 0;

    friend bool operator==(const Cut &, const Cut &) = default;
};

// Everything the editor needs of one parse.
struct Analysis
{
    std::vector<StyleSpan> spans;
    std::vector<TextRange> prose;
    std::vector<Cut> cuts;
    // Where the last top-level block ends (0 without blocks), and whether it
    // is a code or HTML block: one left open runs past the last line with
    // text.
    qsizetype lastBlockEnd = 0;
    bool lastBlockIsRaw = false;
};

// With `mdx`, the import and export statements at the top of an MDX text
// are one code span: they are JavaScript, not Markdown (a "~" in a path is
// no strikethrough, and no word there is prose).
//
// With `frontMatter` the text is a whole file: a front matter block at its
// top ("---" or "+++" lines around YAML or TOML) is one code span, and the
// rest is read as Markdown on its own (the closing line makes no heading of
// the line above it), MDX statements at the top of the rest included.
Analysis analyse(const QString &text, bool mdx = false, bool frontMatter = false);

// The length of the import and export statements at the top of an MDX text
// (blank lines before and between them included, up to the end of the last
// statement's last line); 0 when it starts with anything else.
qsizetype mdxStatementsLength(QStringView text);

} // namespace Ravelsund::MarkdownSyntax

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

} // namespace Ravelsund::MarkdownSyntax

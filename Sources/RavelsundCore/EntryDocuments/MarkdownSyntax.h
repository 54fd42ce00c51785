#pragma once

#include "EntryDocuments/StyleSpan.h"

#include <QString>
#include <vector>

namespace Ravelsund::MarkdownSyntax {

// The colouring of a Markdown text, in document order, depth first: for each
// node its own span, then its markers, then the spans of its children. An
// editor applying them in order lets markers and inner elements win.
std::vector<StyleSpan> spans(const QString &text);

} // namespace Ravelsund::MarkdownSyntax

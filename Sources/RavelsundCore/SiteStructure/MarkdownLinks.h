#pragma once

#include "SiteStructure/MarkdownLink.h"

#include <QString>
#include <vector>

namespace Ravelsund {

// The link scanner for entry bodies: a line scanner, not a Markdown parser.
// It finds inline links and images, reference definitions, http(s)
// autolinks and href/src attributes, and skips fenced code blocks and
// inline code spans.
namespace MarkdownLinks {

// Every link target of the text, line by line; within a line the inline
// links first, then the definition, the autolinks and the attributes.
std::vector<MarkdownLink> extract(const QString &text);

// The text with every inline code span (matching backtick runs of equal
// length and what lies between) replaced by one space per character.
QString withoutInlineCode(const QString &text);

} // namespace MarkdownLinks

} // namespace Ravelsund

#pragma once

#include "EntryDocuments/StyleSpan.h"

#include <QFont>
#include <QList>
#include <QTextLayout>
#include <vector>

class QPalette;
class QTextDocument;

namespace Ravelsund {

class FileDropTextView;

// The look of the Markdown editor: headings larger and bold, strong and
// emphasised text bold or italic, code in the fixed font on a faint
// background, links, quotes, HTML and syntax markers in their own colours.
// The text stays plain Markdown; the looks are display formats only.
namespace MarkdownStyler {

// The system font at 14 pixels: the editor's text in Markdown mode.
const QFont &baseFont();
// The fixed-width system font at 13 pixels: code, and all text in code mode.
const QFont &codeFont();

// Restyles the view's whole text. In code mode (styleAsMarkdown off) the
// text takes the code font and the text colour, nothing else. In Markdown
// mode the text is parsed (or `spans` of it are taken) and each line whose
// look changed is drawn anew; `prose` (when given) receives the ranges of
// plain words, for the spell checking.
void apply(FileDropTextView *view, std::vector<TextRange> *prose = nullptr,
           const std::vector<StyleSpan> *spans = nullptr);

// Restyles, in Markdown mode, the lines that meet `changed` with the spans
// of the whole text (the other lines kept their spans).
void restyle(FileDropTextView *view, const std::vector<StyleSpan> &spans, TextRange changed);

// The display formats of each line of the document for the spans, applied
// in order so that later spans refine earlier ones (a heading's strong text
// keeps the heading's size; inline code in it takes the code font).
// Only the lines firstLine…lastLine (numbers; -1: the last line) when given.
std::vector<QList<QTextLayout::FormatRange>> lineFormats(const std::vector<StyleSpan> &spans,
                                                         const QTextDocument &document, const QPalette &palette,
                                                         int firstLine = 0, int lastLine = -1);

} // namespace MarkdownStyler

} // namespace Ravelsund

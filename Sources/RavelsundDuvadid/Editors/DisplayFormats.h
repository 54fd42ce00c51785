#pragma once

#include <QList>
#include <QTextLayout>

class QTextBlock;
class QTextDocument;

namespace Ravelsund {

// The display formats of a document's lines, in layers: the Markdown styling
// or syntax colours, and the spelling marks on top. They change only how the
// text is drawn: no undo step, no modified flag, no change of the text (the
// same path QSyntaxHighlighter takes). A line is laid out again only when
// one of its layers really changed.
class DisplayFormats
{
public:
    enum Layer { Style, Spelling };

    explicit DisplayFormats(QTextDocument *document) : m_document(document) {}

    // Sets one layer of one line (ranges relative to the line's start);
    // returns whether anything changed.
    bool set(const QTextBlock &block, Layer layer, const QList<QTextLayout::FormatRange> &formats);
    QList<QTextLayout::FormatRange> formats(const QTextBlock &block, Layer layer) const;
    // Empties a layer on every line.
    void clear(Layer layer);

private:
    QTextDocument *m_document;
};

} // namespace Ravelsund

#include "Editors/DisplayFormats.h"

#include <QTextBlock>
#include <QTextDocument>

namespace Ravelsund {

namespace {

// The layers of one line, kept with the line so that they move with it when
// lines are inserted or removed above.
class LineFormats final : public QTextBlockUserData
{
public:
    QList<QTextLayout::FormatRange> layers[2];
};

LineFormats *lineFormats(const QTextBlock &block)
{
    return static_cast<LineFormats *>(block.userData());
}

} // namespace

bool DisplayFormats::set(const QTextBlock &block, Layer layer, const QList<QTextLayout::FormatRange> &formats)
{
    if (!block.isValid())
        return false;
    LineFormats *line = lineFormats(block);
    if (!line) {
        if (formats.isEmpty() && block.layout()->formats().isEmpty())
            return false;
        line = new LineFormats;
        QTextBlock(block).setUserData(line);
    } else if (line->layers[layer] == formats) {
        return false;
    }
    line->layers[layer] = formats;
    // Later ranges refine earlier ones where they overlap: spelling marks
    // keep the style's font and colour.
    QList<QTextLayout::FormatRange> all = line->layers[Style];
    all += line->layers[Spelling];
    block.layout()->setFormats(all);
    m_document->markContentsDirty(block.position(), block.length());
    return true;
}

QList<QTextLayout::FormatRange> DisplayFormats::formats(const QTextBlock &block, Layer layer) const
{
    const LineFormats *line = block.isValid() ? lineFormats(block) : nullptr;
    return line ? line->layers[layer] : QList<QTextLayout::FormatRange>();
}

void DisplayFormats::clear(Layer layer)
{
    for (QTextBlock block = m_document->firstBlock(); block.isValid(); block = block.next())
        set(block, layer, {});
}

} // namespace Ravelsund

#pragma once

#include "EntryDocuments/MarkdownNode.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace Ravelsund {

// The line table of a text: converts the parser's line and UTF-8 column
// into UTF-16 offsets. Lines are split at every line feed, empty lines kept;
// the line feeds belong to no line.
class TextPositions
{
public:
    explicit TextPositions(const QString &text);

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    QStringView line(qsizetype index) const;
    // UTF-16 offset of each line's first code unit.
    const std::vector<qsizetype> &starts() const { return m_starts; }

    // The UTF-16 offset of a source position. A line before the first or
    // after the last gives the end of the text; a column past the end of its
    // line gives the end of that line.
    qsizetype offset(SourcePosition position) const;

private:
    QString m_text;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_lengths;
};

} // namespace Ravelsund

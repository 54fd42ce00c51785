#pragma once

#include "EntryDocuments/MarkdownNode.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace Ravelsund {

// The line table of a text: converts the parser's line and UTF-8 column
// into UTF-16 offsets. Lines are split at every line feed, empty lines kept;
// the line feeds belong to no line.
//
// A conversion takes constant time: a line of ASCII alone has as many bytes
// as units, and every other line gets its byte-to-unit table the first time
// one of its positions is asked for.
class TextPositions
{
public:
    explicit TextPositions(const QString &text);

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    QStringView line(qsizetype index) const;
    // UTF-16 offset of each line's first code unit.
    const std::vector<qsizetype> &starts() const { return m_starts; }
    // The index of the line holding the offset (a line feed belongs to the
    // line it ends; offsets past the end to the last line).
    qsizetype lineIndex(qsizetype offset) const;

    // The UTF-16 offset of a source position. A line before the first or
    // after the last gives the end of the text; a column past the end of its
    // line gives the end of that line.
    qsizetype offset(SourcePosition position) const;

private:
    const std::vector<uint32_t> &unitsByByte(qsizetype index) const;

    QString m_text;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_lengths;
    std::vector<bool> m_ascii;
    // For each line that is not ASCII alone, once asked: the UTF-16 units of
    // its first n bytes, at index n.
    mutable std::vector<std::vector<uint32_t>> m_unitsByByte;
};

} // namespace Ravelsund

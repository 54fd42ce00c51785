#pragma once

#include <QString>
#include <tree_sitter/api.h>
#include <vector>

namespace Ravelsund::TextPosition {

// Tree-sitter reads our text as UTF-16: a byte offset is twice the UTF-16 offset.
inline uint32_t byteOffset(qsizetype offset)
{
    return static_cast<uint32_t>(offset * 2);
}

// [0] followed by the UTF-16 offset after every line feed. A carriage return
// alone starts no line.
std::vector<qsizetype> lineStarts(QStringView text);

// Brings the line starts of a text up to date after one edit that replaced
// [start, oldEnd) of the old text by [start, newEnd) of newText, without
// reading the rest of the text again.
void editLineStarts(std::vector<qsizetype> &lineStarts, QStringView newText, qsizetype start, qsizetype oldEnd,
                    qsizetype newEnd);

// The tree-sitter point of a UTF-16 offset: the row of the last line start not
// greater than it, and the column in bytes (2 per UTF-16 unit).
TSPoint point(qsizetype offset, const std::vector<qsizetype> &lineStarts);

// The range of a stretch of text in tree-sitter's terms.
TSRange range(qsizetype start, qsizetype end, const std::vector<qsizetype> &lineStarts);

} // namespace Ravelsund::TextPosition

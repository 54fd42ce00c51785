/*
 * Converts UTF-16 offsets to tree-sitter rows and byte columns by binary search in a sorted list
 * of line starts, which must belong to the same text as the offsets.
 */
#include "Layer/TextPosition.h"

#include <algorithm>

namespace Ravelsund::TextPosition {

std::vector<qsizetype> lineStarts(QStringView text)
{
    std::vector<qsizetype> starts{0};
    const QChar *data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i].unicode() == u'\n')
            starts.push_back(i + 1);
    }
    return starts;
}

// For "a\nb\nc" with starts {0, 2, 4}, replacing [1, 3) by "X" drops 2 and moves 4 to 3, leaving
// {0, 3}. A line beginning exactly at start stays, since its line feed lies before the edit.
void editLineStarts(std::vector<qsizetype> &lineStarts, QStringView newText, qsizetype start, qsizetype oldEnd,
                    qsizetype newEnd)
{
    // The lines that began inside the replaced text go; those after it move.
    const auto first = std::upper_bound(lineStarts.begin(), lineStarts.end(), start);
    const auto last = std::upper_bound(first, lineStarts.end(), oldEnd);
    for (auto it = last; it != lineStarts.end(); ++it)
        *it += newEnd - oldEnd;
    const auto at = lineStarts.erase(first, last);
    std::vector<qsizetype> inserted;
    const QChar *data = newText.data();
    for (qsizetype i = start; i < newEnd; ++i) {
        if (data[i].unicode() == u'\n')
            inserted.push_back(i + 1);
    }
    lineStarts.insert(at, inserted.begin(), inserted.end());
}

// With starts {0, 3}, offset 4 gives row 1, column 2; offset 3 already belongs to row 1.
TSPoint point(qsizetype offset, const std::vector<qsizetype> &lineStarts)
{
    auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    const auto row = after == lineStarts.begin() ? 0 : (after - lineStarts.begin()) - 1;
    const qsizetype start = lineStarts.empty() ? 0 : lineStarts[row];
    return TSPoint{static_cast<uint32_t>(row), byteOffset(offset - start)};
}

TSRange range(qsizetype start, qsizetype end, const std::vector<qsizetype> &lineStarts)
{
    return TSRange{point(start, lineStarts), point(end, lineStarts), byteOffset(start), byteOffset(end)};
}

} // namespace Ravelsund::TextPosition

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

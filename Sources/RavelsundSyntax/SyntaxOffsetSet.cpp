#include "SyntaxOffsetSet.h"

#include <algorithm>

namespace Ravelsund {

void SyntaxOffsetSet::insert(SyntaxRange range)
{
    if (range.length <= 0)
        return;
    qsizetype start = range.location;
    qsizetype end = range.end();
    // The first range that ends at or after the new start (touching ranges merge).
    auto first = std::lower_bound(m_ranges.begin(), m_ranges.end(), start,
                                  [](const SyntaxRange &r, qsizetype value) { return r.end() < value; });
    auto last = first;
    while (last != m_ranges.end() && last->location <= end) {
        start = std::min(start, last->location);
        end = std::max(end, last->end());
        ++last;
    }
    const auto index = first - m_ranges.begin();
    m_ranges.erase(first, last);
    m_ranges.insert(index, SyntaxRange{start, end - start});
}

bool SyntaxOffsetSet::contains(qsizetype offset) const
{
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), offset,
                               [](qsizetype value, const SyntaxRange &r) { return value < r.location; });
    if (it == m_ranges.begin())
        return false;
    --it;
    return offset < it->end();
}

qsizetype SyntaxOffsetSet::count() const
{
    qsizetype total = 0;
    for (const SyntaxRange &range : m_ranges)
        total += range.length;
    return total;
}

} // namespace Ravelsund

#pragma once

#include "SyntaxRange.h"

#include <QList>

namespace Ravelsund {

// A set of UTF-16 offsets, kept as sorted, disjoint, non-adjacent ranges.
class SyntaxOffsetSet
{
public:
    void insert(qsizetype offset) { insert(SyntaxRange{offset, 1}); }
    // Adds every offset from range.location up to, not including, range.end().
    void insert(SyntaxRange range);

    bool contains(qsizetype offset) const;
    bool isEmpty() const { return m_ranges.isEmpty(); }
    // The number of offsets in the set.
    qsizetype count() const;
    // The continuous ranges of the set, in ascending order.
    const QList<SyntaxRange> &ranges() const { return m_ranges; }

    friend bool operator==(const SyntaxOffsetSet &, const SyntaxOffsetSet &) = default;

private:
    QList<SyntaxRange> m_ranges;
};

} // namespace Ravelsund

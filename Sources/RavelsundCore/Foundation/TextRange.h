#pragma once

#include <QtGlobal>

namespace Ravelsund {

// A stretch of an editor text in UTF-16 code units: where it starts and how
// long it is. The editors' selections and styled ranges use this unit.
struct TextRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

} // namespace Ravelsund

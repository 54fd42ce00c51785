#pragma once

#include <QtGlobal>

namespace Ravelsund {

// A range of a text in UTF-16 code units: from location, length units long.
struct SyntaxRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const SyntaxRange &, const SyntaxRange &) = default;
};

} // namespace Ravelsund

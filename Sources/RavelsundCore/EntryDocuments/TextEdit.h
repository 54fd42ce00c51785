#pragma once

#include "Foundation/TextRange.h"

#include <QString>

namespace Ravelsund {

// One change of an editor text: replace `range` (of the text before the
// change) by `replacement`, then select `selection` (in the text after it).
struct TextEdit
{
    TextRange range;
    QString replacement;
    TextRange selection;

    friend bool operator==(const TextEdit &, const TextEdit &) = default;
};

} // namespace Ravelsund

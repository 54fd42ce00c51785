#pragma once

#include "Foundation/TextRange.h"

namespace Ravelsund {

// A range of a text in UTF-16 code units: the editor's own range type, so
// colouring and editing speak of the same stretches.
using SyntaxRange = TextRange;

} // namespace Ravelsund

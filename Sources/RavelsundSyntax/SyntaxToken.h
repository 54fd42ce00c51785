#pragma once

#include "SyntaxRange.h"

#include <QString>

namespace Ravelsund {

// One highlighted stretch of text: its UTF-16 range and the capture name of the
// highlight query ("keyword", "variable.builtin", "tag.error", …).
struct SyntaxToken
{
    SyntaxRange range;
    QString name;

    // The first non-empty component of the name ("tag" for "tag.error"); the
    // whole name when no component is non-empty.
    QString kind() const;

    friend bool operator==(const SyntaxToken &, const SyntaxToken &) = default;
};

} // namespace Ravelsund

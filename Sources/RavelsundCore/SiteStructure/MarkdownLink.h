#pragma once

#include <QString>

namespace Ravelsund {

// A link target found in Markdown text and the 1-based line it stands on.
struct MarkdownLink
{
    QString target;
    int line = 0;

    friend bool operator==(const MarkdownLink &, const MarkdownLink &) = default;
};

} // namespace Ravelsund

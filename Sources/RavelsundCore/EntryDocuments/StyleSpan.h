#pragma once

#include "Foundation/TextRange.h"

namespace Ravelsund {

// A coloured stretch of Markdown text: what it is and where it lies (UTF-16
// units, length at least 1).
struct StyleSpan
{
    struct Kind
    {
        enum Tag {
            Heading,
            Strong,
            Emphasis,
            Strikethrough,
            InlineCode,
            CodeBlock,
            Link,
            Image,
            Quote,
            HTML,
            Marker,
        };

        Tag tag = Marker;
        int level = 0; // the heading's level; 0 for every other tag

        Kind() = default;
        Kind(Tag tag) : tag(tag) {}
        static Kind heading(int level)
        {
            Kind kind(Heading);
            kind.level = level;
            return kind;
        }

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    TextRange range;
    Kind kind;

    friend bool operator==(const StyleSpan &, const StyleSpan &) = default;
};

} // namespace Ravelsund

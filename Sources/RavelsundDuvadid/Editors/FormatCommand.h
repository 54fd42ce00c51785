#pragma once

#include "EntryDocuments/MarkdownFormat.h"

#include <QString>

namespace Ravelsund {

// One command of the format panel and the format shortcuts: an inline
// format, a block type for whole lines, or a link.
struct FormatCommand
{
    enum Kind { Inline, Block, Link };

    Kind kind = Link;
    MarkdownFormat::Inline inlineFormat = MarkdownFormat::Inline::Strong; // for Inline
    MarkdownFormat::Block block;                                          // for Block

    static FormatCommand inlined(MarkdownFormat::Inline format) { return {Inline, format, {}}; }
    static FormatCommand blocked(MarkdownFormat::Block block) { return {Block, MarkdownFormat::Inline::Strong, block}; }
    static FormatCommand link() { return {}; }

    // The undo action name ("Fett", "Überschrift 2", …).
    QString actionName() const;

    friend bool operator==(const FormatCommand &a, const FormatCommand &b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Inline)
            return a.inlineFormat == b.inlineFormat;
        if (a.kind == Block)
            return a.block == b.block;
        return true;
    }
};

} // namespace Ravelsund

#pragma once

#include "EntryDocuments/TextEdit.h"

class QRegularExpression;

namespace Ravelsund::MarkdownFormat {

// Formats that wrap the selected text in a marker on both sides.
enum class Inline { Strong, Emphasis, Code, Strikethrough };

// Block types of whole lines, each written as a line prefix.
struct Block
{
    enum Tag { Heading, Paragraph, BulletList, NumberedList, Quote };

    Tag tag = Paragraph;
    int level = 0; // the heading's level; 0 for every other tag

    Block() = default;
    Block(Tag tag) : tag(tag) {}
    static Block heading(int level)
    {
        Block block(Heading);
        block.level = level;
        return block;
    }

    friend bool operator==(const Block &, const Block &) = default;
};

// The marker an inline format writes: "**", "*", "`" or "~~".
QString marker(Inline format);

// Recognises the block prefix a line already has, at its very start: one to
// six "#" and a space, ">" with or without a space, a bullet and a space, or
// a number with "." or ")" and a space.
const QRegularExpression &blockPrefix();

// Applies the inline format to the selection, or removes it when the marker
// already stands on both sides (outside or inside the selection).
TextEdit toggle(Inline format, const QString &text, TextRange selection);

// Gives the selected lines the block type, or removes it when every line
// that is not blank already has it.
TextEdit setBlock(Block block, const QString &text, TextRange selection);

// Wraps the selection in a link with a placeholder address.
TextEdit link(const QString &text, TextRange selection);

} // namespace Ravelsund::MarkdownFormat

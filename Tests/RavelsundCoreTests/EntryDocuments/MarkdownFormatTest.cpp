#include "EntryDocuments/MarkdownFormat.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;
using MarkdownFormat::Block;
using MarkdownFormat::Inline;

namespace Ravelsund {
void PrintTo(const TextEdit &edit, std::ostream *out)
{
    *out << "replace (" << edit.range.location << "," << edit.range.length << ") by \""
         << edit.replacement.toStdString() << "\", select (" << edit.selection.location << "," << edit.selection.length
         << ")";
}
} // namespace Ravelsund

namespace {

// Applies an edit the way the editor does and returns the text after it.
QString applied(const QString &text, const TextEdit &edit)
{
    QString result = text;
    result.replace(edit.range.location, edit.range.length, edit.replacement);
    return result;
}

struct ToggleCase
{
    const char *name;
    Inline format;
    QString text;
    TextRange selection;
    QString after;
    TextRange selected;
};

void PrintTo(const ToggleCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkdownToggle : public ::testing::TestWithParam<ToggleCase>
{
};

TEST_P(MarkdownToggle, WrapsOrUnwraps)
{
    const ToggleCase &c = GetParam();
    const TextEdit edit = MarkdownFormat::toggle(c.format, c.text, c.selection);
    EXPECT_EQ(applied(c.text, edit), c.after);
    EXPECT_EQ(edit.selection, c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownToggle,
    ::testing::Values(
        ToggleCase{"boldWord", Inline::Strong, "a word b", {2, 4}, "a **word** b", {4, 4}},
        ToggleCase{"boldAgainOutside", Inline::Strong, "a **word** b", {4, 4}, "a word b", {2, 4}},
        ToggleCase{"boldWithItsMarkersSelected", Inline::Strong, "a **word** b", {2, 8}, "a word b", {2, 4}},
        ToggleCase{"boldOnCursor", Inline::Strong, "ab", {1, 0}, "a****b", {3, 0}},
        ToggleCase{"boldAgainOnCursor", Inline::Strong, "a****b", {3, 0}, "ab", {1, 0}},
        ToggleCase{"italicOnCursor", Inline::Emphasis, "", {0, 0}, "**", {1, 0}},
        ToggleCase{"italicAgainAddsAPair", Inline::Emphasis, "**", {1, 0}, "****", {2, 0}},
        ToggleCase{"italicAgainOnWord", Inline::Emphasis, "*w*", {1, 1}, "w", {0, 1}},
        ToggleCase{"italicInsideBold", Inline::Emphasis, "**w**", {2, 1}, "***w***", {3, 1}},
        ToggleCase{"code", Inline::Code, "a b", {2, 1}, "a `b`", {3, 1}},
        ToggleCase{"strikethrough", Inline::Strikethrough, "a b", {2, 1}, "a ~~b~~", {4, 1}},
        ToggleCase{"neverUnwrapsFromOutsideAtTheStart", Inline::Strong, "**a**", {0, 2}, "******a**", {2, 2}},
        ToggleCase{"neverUnwrapsFromInsideWhenTooShort", Inline::Strong, "***", {0, 3}, "*******", {2, 3}},
        ToggleCase{"selectionPastTheEndIsClamped", Inline::Strong, "ab", {1, 9}, "a**b**", {3, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

struct BlockCase
{
    const char *name;
    Block block;
    QString text;
    TextRange selection;
    QString after;
    TextRange selected;
};

void PrintTo(const BlockCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkdownSetBlock : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(MarkdownSetBlock, RewritesLinePrefixes)
{
    const BlockCase &c = GetParam();
    const TextEdit edit = MarkdownFormat::setBlock(c.block, c.text, c.selection);
    EXPECT_EQ(applied(c.text, edit), c.after);
    EXPECT_EQ(edit.selection, c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownSetBlock,
    ::testing::Values(
        BlockCase{"headingOnPlainLine", Block::heading(2), "a\ntitle\nb", {3, 0}, "a\n## title\nb", {6, 0}},
        BlockCase{"sameHeadingRemoves", Block::heading(2), "## title", {5, 0}, "title", {2, 0}},
        BlockCase{"otherLevelReplaces", Block::heading(1), "## title", {5, 0}, "# title", {4, 0}},
        BlockCase{"numberedSkipsBlankLines", Block::NumberedList, "a\nb\n\nc", {0, 6}, "1. a\n2. b\n\n3. c", {0, 15}},
        BlockCase{"numberedAgainRemoves", Block::NumberedList, "1. a\n2. b\n\n3. c", {0, 15}, "a\nb\n\nc", {0, 6}},
        BlockCase{"bulletOverMixedLinesSets", Block::BulletList, "- a\nb", {0, 5}, "- a\n- b", {0, 7}},
        BlockCase{"bulletOverBulletsRemoves", Block::BulletList, "- a\n- b", {0, 7}, "a\nb", {0, 3}},
        BlockCase{"starAndPlusBulletsRewritten", Block::BulletList, "* a\n+ b", {0, 7}, "- a\n- b", {0, 7}},
        BlockCase{"quoteSignWithoutSpaceRewritten", Block::Quote, ">a", {0, 2}, "> a", {0, 3}},
        BlockCase{"onlyOnePrefixReplaced", Block::Paragraph, "> - a", {0, 0}, "- a", {0, 0}},
        BlockCase{"cursorOnEmptyLine", Block::heading(1), "a\n\nb", {2, 0}, "a\n# \nb", {4, 0}},
        BlockCase{"cursorOnEmptyLastLine", Block::heading(1), "a\n", {2, 0}, "a\n# ", {4, 0}},
        BlockCase{"emptyText", Block::heading(1), "", {0, 0}, "# ", {2, 0}},
        BlockCase{"cursorMovesBackWithThePrefix", Block::Paragraph, "## abc", {5, 0}, "abc", {2, 0}},
        BlockCase{"cursorNeverBeforeLineStart", Block::Paragraph, "x\n## abc", {3, 0}, "x\nabc", {2, 0}},
        BlockCase{"selectionEndingWithLineFeed", Block::Quote, "a\nb\nc", {0, 4}, "> a\n> b\nc", {0, 7}},
        BlockCase{"lineWithCarriageReturn", Block::BulletList, "a\r\nb", {0, 0}, "- a\r\nb", {2, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkdownFormat, LinkSelectsThePlaceholderAddress)
{
    const TextEdit word = MarkdownFormat::link("see docs", {4, 4});
    EXPECT_EQ(applied("see docs", word), "see [docs](https://)");
    EXPECT_EQ(word.selection, (TextRange{11, 8}));

    const TextEdit cursor = MarkdownFormat::link("ab", {1, 0});
    EXPECT_EQ(applied("ab", cursor), "a[](https://)b");
    EXPECT_EQ(cursor.selection, (TextRange{2, 0}));
}

TEST(MarkdownFormat, BlockPrefixIsRecognisedOnlyAtTheLineStart)
{
    struct
    {
        const char *line;
        const char *prefix;
    } cases[] = {{"###### x", "###### "}, {"####### x", ""}, {">x", ">"}, {"> x", "> "}, {"+ x", "+ "},
                 {"12) x", "12) "},       {" - x", ""},      {"-x", ""},  {"#x", ""}};
    for (const auto &c : cases) {
        const auto match = MarkdownFormat::blockPrefix().match(QString::fromUtf8(c.line));
        EXPECT_EQ(match.hasMatch() ? match.captured(0) : QString(), QString::fromUtf8(c.prefix)) << c.line;
    }
}

} // namespace

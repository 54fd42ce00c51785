#include "EntryDocuments/MarkdownSyntax.h"
#include "EntryDocuments/TextPositions.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;
using Kind = StyleSpan::Kind;

namespace Ravelsund {
void PrintTo(const StyleSpan &span, std::ostream *out)
{
    static const char *names[] = {"heading", "strong", "emphasis", "strikethrough", "inlineCode", "codeBlock",
                                  "link",    "image",  "quote",    "html",          "marker"};
    *out << names[span.kind.tag];
    if (span.kind.tag == Kind::Heading)
        *out << span.kind.level;
    *out << "(" << span.range.location << "," << span.range.length << ")";
}
} // namespace Ravelsund

namespace {

StyleSpan span(qsizetype location, qsizetype length, Kind kind)
{
    return {{location, length}, kind};
}

StyleSpan marker(qsizetype location, qsizetype length)
{
    return span(location, length, Kind::Marker);
}

struct SpanCase
{
    const char *name;
    QString text;
    std::vector<StyleSpan> spans;
};

void PrintTo(const SpanCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkdownSpans : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P(MarkdownSpans, ColoursTheStructure)
{
    EXPECT_EQ(MarkdownSyntax::spans(GetParam().text), GetParam().spans);
}

const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownSpans,
    ::testing::Values(
        SpanCase{"empty", "", {}}, SpanCase{"atxHeading", "## Hi", {span(0, 5, Kind::heading(2)), marker(0, 3)}},
        SpanCase{"underlinedHeading", "Hi\n==", {span(0, 5, Kind::heading(1))}},
        SpanCase{"hashesAlone", "###", {span(0, 3, Kind::heading(3)), marker(0, 3)}},
        SpanCase{"emphasis", "a *b* c", {span(2, 3, Kind::Emphasis), marker(2, 1), marker(4, 1)}},
        SpanCase{"emphasisInsideStrong",
                 "**a *b***",
                 {span(0, 9, Kind::Strong), marker(0, 2), marker(7, 2), span(4, 3, Kind::Emphasis), marker(4, 1),
                  marker(6, 1)}},
        SpanCase{"strongInsideEmphasisSharingARun",
                 "***a** b*",
                 {span(0, 9, Kind::Emphasis), marker(0, 1), marker(8, 1), span(1, 5, Kind::Strong), marker(1, 2),
                  marker(4, 2)}},
        SpanCase{"strikethrough", "~~x~~", {span(0, 5, Kind::Strikethrough), marker(0, 2), marker(3, 2)}},
        SpanCase{"link", "[a](http://x)", {span(0, 13, Kind::Link), marker(0, 1), marker(2, 11)}},
        SpanCase{"linkWithoutText", "[](http://x)", {span(0, 12, Kind::Link)}},
        SpanCase{"referenceLink", "[a][r]\n\n[r]: /x", {span(0, 6, Kind::Link), marker(0, 1), marker(2, 4)}},
        SpanCase{"imageAltTextUnstyled", "![a *b*](i.png)", {span(0, 15, Kind::Image), marker(0, 2), marker(7, 8)}},
        SpanCase{"inlineCodeDoubleTicks", "x `` a`b `` y", {span(2, 9, Kind::InlineCode), marker(2, 2), marker(9, 2)}},
        SpanCase{"inlineCodeAfterEscapedTick", "\\``a`", {span(2, 3, Kind::InlineCode), marker(2, 1), marker(4, 1)}},
        SpanCase{"fencedCodeBlock", "```js\na\n```\n", {span(0, 11, Kind::CodeBlock), marker(0, 5), marker(8, 3)}},
        SpanCase{"emptyFencedCodeBlock", "~~~\n~~~", {span(0, 7, Kind::CodeBlock), marker(0, 3)}},
        SpanCase{"indentedCodeBlock", "    code", {span(4, 4, Kind::CodeBlock)}},
        SpanCase{"quoteOfTwoLines", "> a\n> b", {span(0, 7, Kind::Quote), marker(0, 2), marker(4, 2)}},
        // The innermost quote marks each line's signs, after its own span.
        SpanCase{"nestedQuotes",
                 "> > a\n> > b\n>\n> c",
                 {span(0, 17, Kind::Quote), marker(12, 1), marker(14, 2), span(2, 9, Kind::Quote), marker(0, 4),
                  marker(6, 4)}},
        SpanCase{"quoteWithLazyLine", "> a\nb", {span(0, 5, Kind::Quote), marker(0, 2)}},
        SpanCase{"quoteContinuedAfterSpaces", "> a\n  > b", {span(0, 9, Kind::Quote), marker(0, 2), marker(4, 4)}},
        SpanCase{"indentedContinuationLine", "a\n   *b*", {span(5, 3, Kind::Emphasis), marker(5, 1), marker(7, 1)}},
        SpanCase{"quoteContinuationWithBlanks",
                 "> a\n>    *b*",
                 {span(0, 12, Kind::Quote), marker(0, 2), marker(4, 5), span(9, 3, Kind::Emphasis), marker(9, 1),
                  marker(11, 1)}},
        SpanCase{"lazyLineInQuote",
                 "> a\n`c`",
                 {span(0, 7, Kind::Quote), marker(0, 2), span(4, 3, Kind::InlineCode), marker(4, 1), marker(6, 1)}},
        SpanCase{"bulletItem", "- a", {marker(0, 2)}}, SpanCase{"orderedItem", "10) a", {marker(0, 4)}},
        SpanCase{"thematicBreak", "***", {marker(0, 3)}},
        SpanCase{"htmlBlockAndInline",
                 "<div>\nx\n</div>\n\na <b>c</b>",
                 {span(0, 14, Kind::HTML), span(18, 3, Kind::HTML), span(22, 4, Kind::HTML)}},
        SpanCase{"astralBeforeNode", astral + " *a*", {span(3, 3, Kind::Emphasis), marker(3, 1), marker(5, 1)}},
        SpanCase{"multiByteBeforeNode",
                 QString::fromUtf8("\xC3\xBC\xE2\x82\xAC *a*"),
                 {span(3, 3, Kind::Emphasis), marker(3, 1), marker(5, 1)}},
        SpanCase{"quoteWithAstralText",
                 "> " + astral + " *a*\n> b",
                 {span(0, 12, Kind::Quote), marker(0, 2), marker(9, 2), span(5, 3, Kind::Emphasis), marker(5, 1),
                  marker(7, 1)}},
        SpanCase{"linkTextOverALineBreak", "[a\nb](/x)", {span(0, 9, Kind::Link), marker(0, 1), marker(4, 5)}},
        SpanCase{"linkTitleOnTheNextLine", "[a](/x\n\"t\")", {span(0, 11, Kind::Link), marker(0, 1), marker(2, 9)}},
        SpanCase{"imageAltOverALineBreak", "![a\nb](i.png)", {span(0, 13, Kind::Image), marker(0, 2), marker(5, 8)}},
        SpanCase{"inlineCodeOverALineBreak", "a `b\nc` d", {span(2, 5, Kind::InlineCode), marker(2, 1), marker(6, 1)}},
        SpanCase{
            "strikethroughOverALineBreak", "~~a\nb~~", {span(0, 7, Kind::Strikethrough), marker(0, 2), marker(5, 2)}},
        SpanCase{"inlineHTMLOverALineBreak", "a <span\nclass=\"x\">b", {span(2, 16, Kind::HTML)}},
        SpanCase{"quotedLinkAndCodeOverLines",
                 "> [a\n> b](/x \"t\n> u\") `c\n> d`",
                 {span(0, 29, Kind::Quote), marker(0, 2), marker(5, 2), marker(16, 2), marker(25, 2),
                  span(2, 19, Kind::Link), marker(2, 1), marker(8, 13), span(22, 7, Kind::InlineCode), marker(22, 1),
                  marker(28, 1)}},
        // A line feed inside one inline must not pull the lines after it up.
        SpanCase{"codeOnTheLineAfterAMultiLineCodeSpan",
                 "a `b\nc` d\ne `f` g",
                 {span(2, 5, Kind::InlineCode), marker(2, 1), marker(6, 1), span(12, 3, Kind::InlineCode),
                  marker(12, 1), marker(14, 1)}},
        SpanCase{
            "emphasisAfterABackslashBreak", "a\\\nb\n*c*", {span(5, 3, Kind::Emphasis), marker(5, 1), marker(7, 1)}},
        SpanCase{"codeAfterALinkTitleOnTheNextLine",
                 "[a](/x\n\"t\") b\n`c`",
                 {span(0, 11, Kind::Link), marker(0, 1), marker(2, 9), span(14, 3, Kind::InlineCode), marker(14, 1),
                  marker(16, 1)}},
        SpanCase{"emphasisAfterMultiLineInlineHTML",
                 "a <span\nclass=\"x\">\n*b*",
                 {span(2, 16, Kind::HTML), span(19, 3, Kind::Emphasis), marker(19, 1), marker(21, 1)}},
        SpanCase{"shiftsAddUpAcrossBreaksInsideEmphasis",
                 "`a\nb` *c\nd* e\n`f`",
                 {span(0, 5, Kind::InlineCode), marker(0, 1), marker(4, 1), span(6, 5, Kind::Emphasis), marker(6, 1),
                  marker(10, 1), span(14, 3, Kind::InlineCode), marker(14, 1), marker(16, 1)}},
        SpanCase{"quotedEmphasisAfterAMultiLineCodeSpan",
                 "> `a\n> b` c\n> *d*",
                 {span(0, 17, Kind::Quote), marker(0, 2), marker(5, 2), marker(12, 2), span(2, 7, Kind::InlineCode),
                  marker(2, 1), marker(8, 1), span(14, 3, Kind::Emphasis), marker(14, 1), marker(16, 1)}},
        SpanCase{"underlinedHeadingAfterAMultiLineCodeSpan",
                 "`a\nb`\n`c`\n===",
                 {span(0, 13, Kind::heading(1)), span(0, 5, Kind::InlineCode), marker(0, 1), marker(4, 1),
                  span(6, 3, Kind::InlineCode), marker(6, 1), marker(8, 1)}},
        SpanCase{"autolinkInAListItem",
                 "- b <https://x/y>.",
                 {marker(0, 2), span(4, 13, Kind::Link), marker(4, 1), marker(16, 1)}},
        SpanCase{"tableCells", "| *a* |\n|---|\n| b |", {span(2, 3, Kind::Emphasis), marker(2, 1), marker(4, 1)}}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts a user can type that once took seconds or overflowed the stack:
// every one is coloured completely.
TEST(MarkdownSpans, DeepAndLongInputsAreColouredWhole)
{
    {
        // 70,000 quotes nested on one line: one span each, one marker for
        // all their signs.
        const QString text = QString(QStringLiteral("> ")).repeated(70000) + QStringLiteral("a");
        const auto spans = MarkdownSyntax::spans(text);
        ASSERT_EQ(spans.size(), 70001u);
        EXPECT_EQ(spans.front(), span(0, text.size(), Kind::Quote));
        EXPECT_EQ(spans[69999], span(2 * 69999, 3, Kind::Quote));
        EXPECT_EQ(spans.back(), marker(0, 140000));
    }
    {
        // 80 KB on one line, many nodes, each placed without counting the
        // line from its start again; with an umlaut so the line is not ASCII.
        const QString text = QString::fromUtf8("\xC3\xA4 ") + QString(QStringLiteral("*a* ")).repeated(20000);
        const auto spans = MarkdownSyntax::spans(text);
        ASSERT_EQ(spans.size(), 60000u);
        EXPECT_EQ(spans.back(), marker(2 + 4 * 19999 + 2, 1));
    }
    {
        // Rows of stars nest strong text deeply: each node is placed once.
        const QString text =
            QStringLiteral("x") + QString(80, u'*') + QStringLiteral("A") + QString(44, u'*') + QStringLiteral("x");
        const auto spans = MarkdownSyntax::spans(text);
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans.front().kind, Kind(Kind::Strong));
        for (const StyleSpan &s : spans)
            EXPECT_LE(s.range.end(), text.size());
    }
    {
        const QString text = QString(40000, u'*') + QStringLiteral("a") + QString(40000, u'*');
        const auto spans = MarkdownSyntax::spans(text);
        ASSERT_EQ(spans.size(), 3u * 20000);
        EXPECT_EQ(spans.front(), span(0, text.size(), Kind::Strong));
        EXPECT_EQ(spans[spans.size() - 3], span(39998, 5, Kind::Strong));
    }
}

TEST(TextPositions, ConvertsLinesAndUTF8ColumnsToUTF16Offsets)
{
    // "ä" is two bytes and one unit, the emoji four bytes and two units.
    const TextPositions positions(QString::fromUtf8("a\xC3\xA4\xF0\x9F\x98\x80z\n\nlast"));
    ASSERT_EQ(positions.lineCount(), 3);
    EXPECT_EQ(positions.starts(), (std::vector<qsizetype>{0, 6, 7}));
    struct
    {
        int line, column;
        qsizetype offset;
    } cases[] = {
        {1, 1, 0},  {1, 2, 1},  {1, 4, 2},   {1, 8, 4}, {1, 9, 5}, // byte by byte across the characters
        {1, 3, 1},  {1, 5, 2},  {1, 7, 2},                         // inside a character: the units before it
        {1, 99, 5},                                                // past the line's end: its end
        {1, 0, 0},  {2, 1, 6},  {3, 3, 9},                         // column before the first: the start
        {4, 1, 11}, {0, 1, 11}, {-3, 2, 11},                       // no such line: the end of the text
    };
    for (const auto &c : cases)
        EXPECT_EQ(positions.offset({c.line, c.column}), c.offset) << c.line << ":" << c.column;
}

TEST(TextPositions, EmptyTextHasOneEmptyLine)
{
    const TextPositions positions(QString{});
    EXPECT_EQ(positions.lineCount(), 1);
    EXPECT_EQ(positions.offset({1, 5}), 0);
    EXPECT_EQ(positions.offset({2, 1}), 0);
}

} // namespace

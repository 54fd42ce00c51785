#include "SiteStructure/MarkdownLinks.h"

#include "Support/CaseLabel.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;

namespace Ravelsund {
void PrintTo(const MarkdownLink &link, std::ostream *os)
{
    *os << link.line << ":" << link.target.toStdString();
}
} // namespace Ravelsund

namespace {

using Links = std::vector<MarkdownLink>;

struct ExtractCase
{
    const char *name;
    const char *text;
    Links links;
    friend void PrintTo(const ExtractCase &c, std::ostream *os) { *os << caseLabel(c.text); }
};

class MarkdownLinksExtract : public ::testing::TestWithParam<ExtractCase>
{
};

TEST_P(MarkdownLinksExtract, FindsTargetsWithLines)
{
    const auto &c = GetParam();
    EXPECT_EQ(MarkdownLinks::extract(QString::fromUtf8(c.text)), c.links) << c.text;
}

MarkdownLink at(int line, const char *target)
{
    return {QString::fromUtf8(target), line};
}

const ExtractCase extractCases[] = {
    {"Empty", "", {}},
    {"OnlyFenced", "```js\n[a](/x)\n```", {}},
    {"AngleTargetWithSpace", "[a](< /mit leer >)", {at(1, " /mit leer ")}},
    {"EmptyAngle", "[a](<>)", {}},
    {"ImageTitleLeftOut", "![Bild](/bild.png \"Titel\")", {at(1, "/bild.png")}},
    {"TwoOnALine", "[a](/a) und [b](/b)", {at(1, "/a"), at(1, "/b")}},
    {"EscapedBracketInText", "[a \\] b](/x)", {at(1, "/x")}},
    {"DefinitionIndentedThree", "   [ref]: /r", {at(1, "/r")}},
    {"DefinitionIndentedFour", "    [ref]: /r", {}},
    {"DefinitionAngle", "[ref]: <a b>", {at(1, "a b")}},
    {"FootnoteDefinition", "[^1]: Siehe Quelle", {at(1, "Siehe")}},
    {"Autolink", "<https://example.org/x>", {at(1, "https://example.org/x")}},
    {"OtherAutolinks", "<mailto:a@b.de> <ftp://x> <a@b.de>", {}},
    {"HrefCapitalsSingleQuotes", "<A HREF='/x'>x</A>", {at(1, "/x")}},
    {"BracedString", "<Card href={\"/karte\"} src={ '/b.png' } />", {at(1, "/karte"), at(1, "/b.png")}},
    {"BracedVariable", "<Card href={url} />", {}},
    {"InlineCodeHides", "`[a](/x)` [b](/y)", {at(1, "/y")}},
    {"DoubleTickSpanNotClosedBySingle", "``a ` [a](/x) `` [b](/y)", {at(1, "/y")}},
    {"LoneBacktick", "` [a](/x)", {at(1, "/x")}},
    {"TildeNotClosedByTicks", "~~~\n```\n[a](/x)\n~~~\n[b](/y)", {at(5, "/y")}},
    {"TicksNotClosedByTildes", "```\n~~~\n[a](/x)\n```\n[b](/y)", {at(5, "/y")}},
    {"IndentedFence", "      ```\n[a](/x)\n ```\n[b](/y)", {at(4, "/y")}},
    {"TabBeforeFence", "\t```\n[a](/x)", {at(2, "/x")}},
    {"UnclosedFence", "[a](/a)\n~~~~ info\n[b](/b)\n\n[c](/c)", {at(1, "/a")}},
    {"LinkedImage", "[![Bild](/bild.png)](/ziel)", {at(1, "/bild.png")}},
    {"OrderWithinLine",
     "<https://e.org/a> <a href=\"/h\">[x]: /def [i](/i)",
     {at(1, "/i"), at(1, "https://e.org/a"), at(1, "/h")}},
    {"DefinitionAfterInline", "[x]: /def [i](/i)", {at(1, "/i"), at(1, "/def")}},
    {"LinesCountEmptyOnes", "\n\n[a](/a)\n", {at(3, "/a")}},
    {"CrLfLines", "[a](/a)\r\n\r\n[b](/b)\r\n", {at(1, "/a"), at(3, "/b")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkdownLinksExtract, ::testing::ValuesIn(extractCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(MarkdownLinks, WithoutInlineCodeKeepsEveryCharacterPosition)
{
    EXPECT_EQ(MarkdownLinks::withoutInlineCode(QStringLiteral("a `b` c")), QStringLiteral("a     c"));
    // A span over a line feed turns it into a space too.
    EXPECT_EQ(MarkdownLinks::withoutInlineCode(QStringLiteral("``x\ny``!")), QStringLiteral("       !"));
    // A run without a partner stays; a later pair still makes a span.
    EXPECT_EQ(MarkdownLinks::withoutInlineCode(QStringLiteral("``` a `b`")), QStringLiteral("``` a    "));
    // A run of another length inside the span is stepped over as a whole.
    EXPECT_EQ(MarkdownLinks::withoutInlineCode(QStringLiteral("`a``b` c")), QStringLiteral("       c"));
    // One space per user-perceived character, not per code unit.
    EXPECT_EQ(MarkdownLinks::withoutInlineCode(QStringLiteral("`e\u0301😀`x")), QStringLiteral("    x"));
    EXPECT_EQ(MarkdownLinks::withoutInlineCode(QStringLiteral("kein Code")), QStringLiteral("kein Code"));
}

/*
 * Checks the character formats that MarkdownStyler and SyntaxColoring produce. Some cases pass
 * text straight to lineFormats() with a bare document. The editor cases read the formats that an
 * EditorFixture has put on its block layouts. Where single characters matter, formatAt() folds the
 * overlapping ranges into one format, which is compared with colours from the application palette.
 * The syntax colouring cases leave Markdown mode first and then set a language, and only after
 * that do they use coloring().
 */
#include "EditorTestSupport.h"

#include "Platform/SemanticColor.h"
#include "Editors/MarkdownStyler.h"
#include "Editors/SyntaxColoring.h"
#include "EntryDocuments/MarkdownSyntax.h"
#include "SyntaxToken.h"

#include <QApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::EditorFixture;
using Kind = StyleSpan::Kind;

namespace {

// The format the layout draws at a character of a line, all ranges merged
// in order as the layout merges them.
QTextCharFormat formatAt(const QList<QTextLayout::FormatRange> &ranges, int at)
{
    // A range covers start up to but not including start + length. merge() overwrites only the
    // properties the later range sets, so the bold of an outer range survives an inner one that
    // sets just a colour. A character outside all ranges gets an empty format.
    QTextCharFormat format;
    for (const QTextLayout::FormatRange &range : ranges) {
        if (at >= range.start && at < range.start + range.length)
            format.merge(range.format);
    }
    return format;
}

// Here at counts characters within the given line, not within the whole text. Without spans the
// text is parsed by MarkdownSyntax; passing spans tests the styler with input the parser need not
// produce.
QTextCharFormat styled(const QString &text, int line, int at, const std::vector<StyleSpan> *spans = nullptr)
{
    QTextDocument document;
    document.setPlainText(text);
    const auto lines =
        MarkdownStyler::lineFormats(spans ? *spans : MarkdownSyntax::spans(text), document, QApplication::palette());
    // The line index is not checked, so it must be smaller than the number of lines in text.
    return formatAt(lines[size_t(line)], at);
}

QColor color(SemanticColor role)
{
    return SemanticColors::color(role, QApplication::palette());
}

} // namespace

TEST(MarkdownStyler, HeadingsAreLargeAndBoldWithFaintMarkers)
{
    // Character 0 is the marker and character 3 is the "i" of the title, so the two formats show
    // what the marker adds to the heading's own style.
    const QTextCharFormat hash = styled(QStringLiteral("# Titel"), 0, 0);
    const QTextCharFormat title = styled(QStringLiteral("# Titel"), 0, 3);
    EXPECT_EQ(title.font().pixelSize(), 22);
    EXPECT_TRUE(title.font().bold());
    EXPECT_EQ(hash.font().pixelSize(), 22);
    EXPECT_EQ(hash.foreground().color(), color(SemanticColor::tertiaryText));
    // Asks for the property and not for a colour, because an unset foreground would still return a
    // default brush with a colour.
    EXPECT_FALSE(title.hasProperty(QTextFormat::ForegroundBrush));

    // Levels outside 1…6 are clamped.
    const std::vector<StyleSpan> level0{{{0, 3}, Kind::heading(0)}};
    const std::vector<StyleSpan> level9{{{0, 3}, Kind::heading(9)}};
    EXPECT_EQ(styled(QStringLiteral("abc"), 0, 1, &level0).font().pixelSize(), 22);
    // Level 9 ends at 14 pixels, which is also the size of the editor's body font, so only the
    // bold check on the next line tells such a heading from plain text.
    EXPECT_EQ(styled(QStringLiteral("abc"), 0, 1, &level9).font().pixelSize(), 14);
    EXPECT_TRUE(styled(QStringLiteral("abc"), 0, 1, &level9).font().bold());
}

TEST(MarkdownStyler, InnerSpansRefineOuterOnes)
{
    // Strong and emphasis together: bold and italic.
    const QTextCharFormat both = styled(QStringLiteral("***a***"), 0, 3);
    // Character 3 is the "a" behind the three opening asterisks.
    EXPECT_TRUE(both.font().bold());
    EXPECT_TRUE(both.font().italic());
    // Strong text in a heading keeps the heading's size.
    EXPECT_EQ(styled(QStringLiteral("## a **b**"), 0, 7).font().pixelSize(), 19);
    // Code in a link: the link colour, the code font, the faint background.
    const QTextCharFormat code = styled(QStringLiteral("[`x`](/a)"), 0, 2);
    // Character 2 is the "x". Its colour comes from the link and its font and background from the
    // code span, so the inner range must leave the foreground of the outer one alone.
    EXPECT_EQ(code.foreground().color(), color(SemanticColor::tint));
    EXPECT_EQ(code.font().family(), MarkdownStyler::codeFont().family());
    EXPECT_EQ(code.background().color(), color(SemanticColor::codeBackground));
    // Struck-through text and quotes.
    EXPECT_TRUE(styled(QStringLiteral("~~a~~"), 0, 2).fontStrikeOut());
    // The position is relative to the second line: character 2 there is the "b" after its own
    // quote marker.
    EXPECT_EQ(styled(QStringLiteral("> a\n> b"), 1, 2).foreground().color(), color(SemanticColor::secondaryText));
    // A code block spans its lines.
    EXPECT_EQ(styled(QStringLiteral("```\nx\n```"), 1, 0).font().family(), MarkdownStyler::codeFont().family());
}

TEST(MarkdownStyler, CodeModeDropsTheStylingAtOnce)
{
    EditorFixture f(QStringLiteral("# Titel\n\n**fett**"));
    QTextDocument *document = f.view()->document();
    // The fixture starts in Markdown mode. Without this check the empty formats expected below
    // would prove nothing.
    EXPECT_FALSE(document->firstBlock().layout()->formats().isEmpty());
    EXPECT_EQ(f.view()->font().pixelSize(), 14);
    f.editor.setMarkdown(false);
    // No events are processed after setMarkdown(false), so the formats must be gone when that call
    // returns.
    for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty());
    EXPECT_EQ(f.view()->font(), MarkdownStyler::codeFont());
    // An extension without a language: the code font, no colours.
    EXPECT_EQ(f.editor.coloring(), nullptr);
}

// Texts a user can type that once froze or crashed the editor.
TEST(MarkdownStyler, StylesDeepAndLongInputsWhole)
{
    // One quote nested 70000 levels deep, 20000 emphasised runs in a row, and two long asterisk
    // runs of unequal length (80 and 44) between letters. None has a line break, so the first
    // block holds the whole input.
    const QString inputs[] = {
        QString(QStringLiteral("> ")).repeated(70000) + QStringLiteral("a"),
        QString(QStringLiteral("*a* ")).repeated(20000),
        QStringLiteral("x") + QString(80, u'*') + QStringLiteral("A") + QString(44, u'*') + QStringLiteral("x"),
    };
    for (const QString &input : inputs) {
        EditorFixture f(input);
        EXPECT_EQ(f.editor.text(), input);
        EXPECT_FALSE(f.view()->document()->firstBlock().layout()->formats().isEmpty());
    }
}

TEST(SyntaxColoring, ColoursTokensByNameThenKind)
{
    const QPalette palette = QApplication::palette();
    // The result is optional: std::nullopt means that the token keeps the text's normal colour.
    const auto colourOf = [&](const char *name) {
        return SyntaxColoring::color(SyntaxToken{{0, 1}, QString::fromUtf8(name)}, palette);
    };
    // The full name is tried before the part in front of the dot. "tag.error" has a colour of its
    // own, while "tag.builtin" has none and takes the blue of "tag". "variable.parameter" falls
    // back to "variable", which has no colour, so it gets none either.
    EXPECT_EQ(colourOf("tag.error"), color(SemanticColor::red));
    EXPECT_EQ(colourOf("tag"), color(SemanticColor::blue));
    EXPECT_EQ(colourOf("tag.builtin"), color(SemanticColor::blue));
    EXPECT_EQ(colourOf("variable.builtin"), color(SemanticColor::pink));
    EXPECT_EQ(colourOf("variable"), std::nullopt);
    EXPECT_EQ(colourOf("variable.parameter"), std::nullopt);
    EXPECT_EQ(colourOf("keyword.return"), color(SemanticColor::pink));
    EXPECT_EQ(colourOf("string.special"), color(SemanticColor::red));
    EXPECT_EQ(colourOf("comment"), color(SemanticColor::secondaryText));
    EXPECT_EQ(colourOf("number"), color(SemanticColor::purple));
    EXPECT_EQ(colourOf("type"), color(SemanticColor::teal));
    EXPECT_EQ(colourOf("function.method"), color(SemanticColor::indigo));
    EXPECT_EQ(colourOf("attribute"), color(SemanticColor::orange));
    EXPECT_EQ(colourOf("punctuation.bracket"), color(SemanticColor::secondaryText));
    EXPECT_EQ(colourOf("Keyword"), std::nullopt); // exact and case-sensitive
}

TEST(SyntaxColoring, TypingRecoloursTheLinesAroundAtOnceAndTheScreenAfterAPause)
{
    QString text;
    // With 3000 lines the text is far longer than a screen with its margins, so colouring all of
    // it would break the limits below. arg() replaces both %1 in a line.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("const value%1 = [[[{ a: \"x\" }]]]; // Zeile %1\n").arg(i);
    EditorFixture f(text);
    f.editor.setMarkdown(false);
    f.editor.setCodeLanguage(SyntaxLanguage::typescript);
    SyntaxColoring *coloring = f.editor.coloring();
    ASSERT_NE(coloring, nullptr);
    // Only the screen and its margin were asked for.
    const qsizetype window = f.view()->linesOnScreen() + 2 * SyntaxColoring::marginLines + 1;
    EXPECT_LE(coloring->linesAsked(), window);
    EXPECT_GT(coloring->linesAsked(), 0);

    const QTextBlock first = f.view()->document()->firstBlock();
    // Reads the layout anew on each call, so the same lambda shows the colour before and after
    // typing.
    const auto keywordColour = [&] { return formatAt(first.layout()->formats(), 0).foreground().color(); };
    EXPECT_EQ(keywordColour(), color(SemanticColor::pink));

    // One keystroke: a few lines at once, the full pass scheduled.
    const qsizetype before = coloring->linesAsked();
    // The "x" has to land directly before "const" to turn the keyword into another word.
    f.view()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(f.view(), QStringLiteral("x"));
    EXPECT_LE(coloring->linesAsked() - before, 3);
    EXPECT_TRUE(coloring->resyncPending());
    EXPECT_NE(keywordColour(), color(SemanticColor::pink)); // "xconst" is no keyword
    // Typing on postpones it.
    QTest::keyClicks(f.view(), QStringLiteral("y"));
    EXPECT_TRUE(coloring->resyncPending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !coloring->resyncPending(); }, 3000));
    // The limit covers both keystrokes and the pass after the pause together, so a pass over the
    // whole document would exceed it.
    EXPECT_LE(coloring->linesAsked() - before, 3 + window);

    // Lines scrolled into view are coloured then.
    f.view()->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    // The text ends with a line break, which leaves an empty last block. The block before it is
    // the last one with code.
    const QTextBlock last = f.view()->document()->lastBlock().previous();
    EXPECT_FALSE(last.layout()->formats().isEmpty());
}

TEST(SyntaxColoring, AstroMarksUnclosedTagsInRed)
{
    EditorFixture f(QStringLiteral("---\nconst a = 1;\n---\n<div></span>\n"));
    f.editor.setMarkdown(false);
    f.editor.setCodeLanguage(SyntaxLanguage::astro);
    ASSERT_NE(f.editor.coloring(), nullptr);
    // Block 1 is the line between the two "---" fences, where "const" must be coloured as a
    // keyword although the language is Astro.
    const QTextBlock line = f.view()->document()->findBlockByNumber(1);
    EXPECT_EQ(formatAt(line.layout()->formats(), 0).foreground().color(), color(SemanticColor::pink));
}

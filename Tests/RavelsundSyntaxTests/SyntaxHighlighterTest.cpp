/*
 * Checks the highlighter against real grammars, through tokens, nested languages and the offsets
 * an edit reports as changed. One table of samples feeds both the parameterised test, which looks
 * up needles in each text and compares token names, and the thread test at the end, which parses
 * the same texts concurrently. The edit tests change a QString first and then call applyEdit with
 * the new text, so the highlighter has to bring its old tree in line. Where no fixed list of
 * tokens would do, the reference is a second highlighter that gets the final text through setText.
 */
#include "SyntaxHighlighter.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace Ravelsund;
using L = SyntaxLanguage;

namespace {

// A needle stands for a range: the test searches the text for it, so no offsets are written by
// hand. The occurrence counts from 0 and covers the whole text, so adding a line to a sample can
// shift which appearance an entry means.
struct Expected
{
    const char *needle;
    int occurrence;
    const char *name;
};

// The injected list is compared as a whole, in order and with repeats: two shell blocks in one
// YAML text must give bash twice. The sample's own language is not part of it.
struct Sample
{
    L language;
    const char *text;
    std::vector<Expected> expected;
    std::vector<L> injected;
};

// The range of the occurrence-th appearance of needle (UTF-16 units).
SyntaxRange find(const QString &text, const QString &needle, int occurrence = 0)
{
    // Starting at -1 makes the first search begin at 0. Each later search begins one unit after
    // the last hit, so appearances that overlap count too. A needle that appears too seldom gives
    // location -1, which the sample test asserts against.
    qsizetype at = -1;
    for (int i = 0; i <= occurrence; ++i) {
        at = text.indexOf(needle, at + 1);
        if (at < 0)
            return {-1, 0};
    }
    return {at, needle.size()};
}

// The name the colouring shows for a range: the last token that covers it.
QString shownName(const QList<SyntaxToken> &tokens, SyntaxRange range)
{
    QString name;
    // There is no early exit, because the order of the tokens matters: a later token is painted
    // over an earlier one, so the last one that covers the range wins. With a string token first
    // and a variable token inside it second, the variable name is the one returned. An empty name
    // means that no token covers the range.
    for (const SyntaxToken &token : tokens) {
        if (token.range.location <= range.location && token.range.end() >= range.end())
            name = token.name;
    }
    return name;
}

QString describe(const QString &text, const QList<SyntaxToken> &tokens)
{
    QString out;
    // Name and text are filled in by one arg call, which replaces both markers in a single pass,
    // so a percent sign in the name is not taken for a marker.
    for (const SyntaxToken &token : tokens)
        out += QStringLiteral("%1+%2 %3 «%4»\n")
                   .arg(token.range.location)
                   .arg(token.range.length)
                   .arg(token.name, text.mid(token.range.location, token.range.length));
    return out;
}

// The table is built once, on the first call, and C++ makes that initialisation thread-safe, so
// the thread test may call this from its workers. A new sample also needs a larger upper bound in
// the INSTANTIATE_TEST_SUITE_P range below; otherwise only the thread test would run it.
const std::vector<Sample> &samples()
{
    // Every sample has a character outside the Basic Multilingual Plane
    // before the tokens it checks, so UTF-16 offsets differ from code points.
    static const std::vector<Sample> all = {
        {L::typescript,
         "// 😀 Grüße\n"
         "interface Post { title: string }\n"
         "const limit = 3;\n"
         "console.log(`n ${limit}`);\n"
         "const style = css`color: red;`;\n",
         {{"// 😀 Grüße", 0, "comment"},
          {"interface", 0, "keyword"},
          {"Post", 0, "type"},
          {"string", 0, "type.builtin"},
          {"limit", 0, "variable"},
          {"3", 0, "number"},
          {"console", 0, "variable.builtin"},
          {"log", 0, "function.method"},
          {"limit", 1, "variable"},
          {"color", 0, "property"}},
         {L::css}},
        {L::javascript,
         "/* 😀 */ const el = <Card title=\"x\" />;\n"
         "function area(width) { return require(\"m\") + width * 2; }\n",
         {{"/* 😀 */", 0, "comment"},
          {"title", 0, "attribute"},
          {"area", 0, "function"},
          {"width", 0, "variable.parameter"},
          {"require", 0, "function.builtin"},
          {"\"m\"", 0, "string"},
          {"2", 0, "number"}},
         {}},
        {L::css,
         "/* 😀 */\n.card > h1:hover { color: #fff !important; margin: 4px; }\n",
         {{"card", 0, "property"},
          {"h1", 0, "tag"},
          {"hover", 0, "attribute"},
          {"color", 0, "property"},
          {"#fff", 0, "string.special"},
          {"!important", 0, "keyword"},
          {"4px", 0, "number"},
          {"px", 0, "type"}},
         {}},
        {L::json,
         "{\"emoji\": \"😀\", \"n\": 1.5, \"ok\": true, \"none\": null}\n",
         {{"\"😀\"", 0, "string"},
          {"\"n\"", 0, "string"},
          {"1.5", 0, "number"},
          {"true", 0, "constant.builtin"},
          {"null", 0, "constant.builtin"}},
         {}},
        {L::html,
         "<!DOCTYPE html>\n<html><body class=\"box\">😀\n"
         "<script>const a = 1;</script>\n"
         "<style>p { color: red; }</style>\n"
         "</bodyx>\n",
         {{"body", 0, "tag"},
          {"class", 0, "attribute"},
          {"box", 0, "string"},
          {"const", 0, "keyword"},
          {"1", 0, "number"},
          {"color", 0, "property"},
          {"bodyx", 0, "tag.error"}},
         {L::javascript, L::css}},
        {L::yaml,
         "# 😀 deploy\n"
         "name: npm ci\n"
         "on: [push]\n"
         "draft: true\n"
         "jobs:\n"
         "  build:\n"
         "    steps:\n"
         "      - run: |\n"
         "          npm ci\n"
         "          echo \"done\" > out.txt\n"
         "      - run: npm run build\n"
         "count: 3\n",
         {{"# 😀 deploy", 0, "comment"},
          {"name", 0, "property"},
          {"npm ci", 0, "string"}, // not a command: "name" is no shell key
          {"true", 0, "boolean"},
          {"|", 0, "punctuation.delimiter"},
          {"npm", 1, "function"},
          {"echo", 0, "function"},
          {">", 0, "operator"},
          {"npm", 2, "function"},
          {"3", 0, "number"}},
         {L::bash, L::bash}},
        {L::xml,
         "<?xml version=\"1.0\"?>\n<!-- 😀 -->\n<rss version=\"2.0\"><title>A &amp; B &x;</title></rss>\n",
         {{"<!-- 😀 -->", 0, "comment"},
          {"rss", 0, "tag"},
          {"version", 1, "property"},
          {"&amp;", 0, "constant.builtin"},
          {"&x;", 0, "constant"}},
         {}},
        {L::scss,
         "// 😀\n$size: 4px;\n@mixin pad($n) { padding: $n; }\n.card { @include pad(2px); }\n",
         {{"// 😀", 0, "comment"},
          {"@mixin", 0, "keyword"},
          {"$n", 1, "variable"},
          {"padding", 0, "property"},
          {"card", 0, "property"},
          {"@include", 0, "keyword.import"},
          {"4px", 0, "number"}},
         {}},
        {L::bash,
         "# 😀\nexport NAME=\"world\"\nif [ -n \"$NAME\" ]; then echo hi | tee -a log; fi\n",
         {{"# 😀", 0, "comment"},
          {"export", 0, "keyword"},
          {"NAME", 0, "property"},
          {"\"world\"", 0, "string"},
          {"if", 0, "keyword"},
          {"echo", 0, "function"},
          {"|", 0, "operator"},
          {"-a", 0, "constant"}},
         {}},
        {L::toml,
         "# 😀\ntitle = \"Site\"\n[build]\ndraft = false\ndate = 2024-01-02\n",
         {{"# 😀", 0, "comment"},
          {"title", 0, "type"},
          {"\"Site\"", 0, "string"},
          {"build", 0, "type"},
          {"false", 0, "boolean"},
          {"2024-01-02", 0, "string.special"}},
         {}},
        {L::astro,
         "---\n"
         "// 😀 Kopf\n"
         "import Layout from \"../layouts/Layout.astro\";\n"
         "const items: Array<string> = [\"a\"];\n"
         "---\n"
         "<Layout title=\"Start\">\n"
         "  <h1 class=\"big\">Hallo</h1>\n"
         "  <style lang=\"scss\">$c: red; h1 { color: $c; }</style>\n"
         "  <script>let n: number = 1;</script>\n"
         "</Layout>\n",
         {{"// 😀 Kopf", 0, "comment"},
          {"import", 0, "keyword"},
          {"Array", 0, "type"},
          {"string", 0, "type.builtin"},
          {"\"a\"", 0, "string"},
          {"Layout", 2, "tag"},
          {"title", 0, "attribute"},
          {"h1", 0, "tag"},
          {"$c", 0, "property"},
          {"color", 0, "property"},
          {"let", 0, "keyword"},
          {"number", 0, "type.builtin"}},
         {L::typescript, L::scss, L::typescript}},
    };
    return all;
}

} // namespace

class SyntaxSample : public testing::TestWithParam<size_t>
{
};

// Runs once per sample, with the index into samples() as parameter. It checks the names of the
// listed needles, then the bounds of every token, then the nested languages.
TEST_P(SyntaxSample, TokensCarryTheExpectedNamesAtUtf16Ranges)
{
    const Sample &sample = samples()[GetParam()];
    const QString text = QString::fromUtf8(sample.text);
    SyntaxHighlighter highlighter(sample.language);
    highlighter.setText(text);
    const QList<SyntaxToken> tokens = highlighter.tokens();
    ASSERT_FALSE(tokens.isEmpty());
    for (const Expected &expected : sample.expected) {
        const SyntaxRange range = find(text, QString::fromUtf8(expected.needle), expected.occurrence);
        // A needle that is not in the text is a slip in the table, not in the highlighter, so it
        // stops the test before a range at -1 is compared with anything.
        ASSERT_GE(range.location, 0) << expected.needle;
        // Two conditions must hold together. Some token has to match the needle's range and name
        // exactly, and that name must also be the one left on top. The first alone would pass when
        // a later token paints over the right one; the second alone would pass when a larger token
        // of that name merely covers the needle.
        const bool exact = std::any_of(tokens.begin(), tokens.end(), [&](const SyntaxToken &token) {
            return token.range == range && token.name == QLatin1String(expected.name);
        });
        EXPECT_TRUE(exact && shownName(tokens, range) == QLatin1String(expected.name))
            << expected.needle << " #" << expected.occurrence << " should be " << expected.name << ", shows "
            << shownName(tokens, range).toStdString() << "\n"
            << describe(text, tokens).toStdString();
    }
    for (const SyntaxToken &token : tokens) {
        // An empty token would colour nothing, and one that ends past the text would make a caller
        // read out of bounds. The end is exclusive, so it may equal the size of the text.
        EXPECT_GT(token.range.length, 0);
        EXPECT_LE(token.range.end(), text.size());
        // No token splits a surrogate pair.
        EXPECT_FALSE(text.at(token.range.location).isLowSurrogate());
    }
    EXPECT_EQ(highlighter.injectedLanguages(), QList<L>(sample.injected.begin(), sample.injected.end()));
}

// The bound 11 is the number of samples. The case name comes from the language, and gtest wants
// unique names within a suite, so a second sample for one language would need another naming
// scheme.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, SyntaxSample, testing::Range<size_t>(0, 11),
                         [](const auto &info) { return toString(samples()[info.param].language).toStdString(); });

// The type argument in Array<Item> has the shape of an HTML tag, which makes it a good probe: read
// as HTML, Item would come out as a tag. Everything before the paragraph, both fences included,
// must be free of tokens of that kind, while the paragraph after them must still have one.
TEST(SyntaxHighlighter, AstroFrontMatterIsNotReadAsHtml)
{
    const QString text = "---\nconst list: Array<Item> = [];\n---\n<p>Text</p>\n";
    SyntaxHighlighter highlighter(L::astro);
    highlighter.setText(text);
    const qsizetype fenceEnd = text.indexOf("<p>");
    for (const SyntaxToken &token : highlighter.tokens(SyntaxRange{0, fenceEnd}))
        EXPECT_NE(token.kind(), "tag") << token.name.toStdString() << " at " << token.range.location;
    EXPECT_EQ(shownName(highlighter.tokens(), find(text, "Item")), "type");
    EXPECT_EQ(shownName(highlighter.tokens(), find(text, "p")), "tag");
}

TEST(SyntaxHighlighter, AstroWithoutClosedFenceIsAllHtml)
{
    // The first text never closes its fence, the second does not begin with one, and the third has
    // nothing between its fences; none of these gives a nested language. The fourth closes its
    // fence at the very end without a line break, and that still counts as front matter, so it
    // alone expects TypeScript.
    const QStringList texts = {"---\nconst a = 1;\n<p>x</p>\n", "<p>x</p>\n---\nconst a = 1;\n---\n", "---\n---\n",
                               "---\nconst a = 1;\n---"};
    for (const QString &text : texts) {
        SyntaxHighlighter highlighter(L::astro);
        highlighter.setText(text);
        const bool hasFrontMatter = text.startsWith("---\nconst a = 1;\n---");
        EXPECT_EQ(highlighter.injectedLanguages(), hasFrontMatter ? QList<L>{L::typescript} : QList<L>{})
            << text.toStdString();
        if (text.contains("<p>")) {
            EXPECT_EQ(shownName(highlighter.tokens(), find(text, "p", 0)), "tag") << text.toStdString();
        }
    }
}

// The first line is 13 units long with its line break, so the range {13, 13} is exactly the second
// line.
TEST(SyntaxHighlighter, TokensOfARange)
{
    const QString text = "const a = 1;\nconst b = 2;\n";
    SyntaxHighlighter highlighter(L::javascript);
    EXPECT_TRUE(highlighter.tokens().isEmpty()); // no text yet
    highlighter.setText(text);
    // Offset 3 lies inside the first keyword, yet an empty range touches no token.
    EXPECT_TRUE(highlighter.tokens(SyntaxRange{3, 0}).isEmpty());
    const QList<SyntaxToken> second = highlighter.tokens(SyntaxRange{13, 13});
    ASSERT_FALSE(second.isEmpty());
    for (const SyntaxToken &token : second)
        EXPECT_GE(token.range.location, 13);
    // A token reaching into the range is given whole.
    const QList<SyntaxToken> partial = highlighter.tokens(SyntaxRange{2, 1});
    ASSERT_EQ(partial.size(), 1);
    EXPECT_EQ(partial.front(), (SyntaxToken{{0, 5}, "keyword"}));
}

// Shows how applyEdit is to be called: with the text after the edit, the range the new characters
// take up in it, and the change in length. The replaced length follows from these as range length
// minus change: 3 - 3 = 0 for the insertion, 0 - (-5) = 5 for the deletion.
TEST(SyntaxHighlighter, EditsReportTheOffsetsThatChanged)
{
    // Twenty units; three are inserted at offset 10.
    QString text = "let abc = 1;\nlet d;\n";
    ASSERT_EQ(text.size(), 20);
    SyntaxHighlighter highlighter(L::javascript);
    highlighter.setText(text);
    // The number 1 grows to 2341, so the new digits join an existing token instead of forming one
    // of their own.
    text.insert(10, "234");
    SyntaxOffsetSet changed = highlighter.applyEdit(text, SyntaxRange{10, 3}, 3);
    for (qsizetype offset : {10, 11, 12})
        EXPECT_TRUE(changed.contains(offset)) << offset;
    EXPECT_FALSE(changed.contains(text.indexOf("let d"))); // the second line did not change
    EXPECT_EQ(shownName(highlighter.tokens(), find(text, "2341")), "number");

    // Five units deleted at offset 10: nothing inserted, only what the parse reports.
    text.remove(10, 5);
    EXPECT_EQ(text, "let abc = \nlet d;\n");
    changed = highlighter.applyEdit(text, SyntaxRange{10, 0}, -5);
    EXPECT_FALSE(changed.contains(0));
    SyntaxHighlighter fresh(L::javascript);
    fresh.setText(text);
    EXPECT_EQ(highlighter.tokens(), fresh.tokens());
}

TEST(SyntaxHighlighter, OpeningACommentChangesTheLinesBelow)
{
    QString text = "a = 1;\nb = 2;\nc = 3;\n// */\n";
    SyntaxHighlighter highlighter(L::typescript);
    highlighter.setText(text);

    text.replace(7, 1, "bb"); // an identifier in the second line grows
    SyntaxOffsetSet changed = highlighter.applyEdit(text, SyntaxRange{7, 2}, 1);
    // This has to be an ASSERT: front() and back() below must not be called on an empty list.
    ASSERT_FALSE(changed.isEmpty());
    // The edit stays within its line, so the report may neither start before offset 7 nor run past
    // the start of the third line. A highlighter that always reported the whole text would fail
    // here.
    EXPECT_GE(changed.ranges().front().location, 7);
    EXPECT_LE(changed.ranges().back().end(), text.indexOf("c = 3"));

    text.insert(7, "/*"); // now a block comment reaches down to the last line
    // Only two units are announced, but the report must reach lines the edit never touched, since
    // their colour changes with the comment.
    changed = highlighter.applyEdit(text, SyntaxRange{7, 2}, 2);
    EXPECT_TRUE(changed.contains(text.indexOf("c = 3")));
    EXPECT_EQ(shownName(highlighter.tokens(), find(text, "c = 3;")), "comment");
    EXPECT_EQ(shownName(highlighter.tokens(), find(text, "a")), "variable");
}

// The tag before the template string decides which language its content is parsed as. Each step
// changes just that tag and leaves the content alone: css, then html, then sql, which brings no
// nested language at all.
TEST(SyntaxHighlighter, EditsMoveInjectionsInAndOut)
{
    QString text = "const a = css`color: red;`;\n";
    SyntaxHighlighter highlighter(L::typescript);
    highlighter.setText(text);
    EXPECT_EQ(highlighter.injectedLanguages(), QList<L>{L::css});

    text.replace(10, 3, "html"); // css`` becomes html``
    SyntaxOffsetSet changed = highlighter.applyEdit(text, SyntaxRange{10, 4}, 1);
    EXPECT_EQ(highlighter.injectedLanguages(), QList<L>{L::html});
    EXPECT_TRUE(changed.contains(text.indexOf("red"))); // the old layer went, the new one came
    // The same characters are plain text in HTML, so a leftover property token would show that the
    // CSS layer had survived.
    EXPECT_NE(shownName(highlighter.tokens(), find(text, "color")), "property");

    text.replace(10, 4, "sql");
    highlighter.applyEdit(text, SyntaxRange{10, 3}, -1);
    EXPECT_TRUE(highlighter.injectedLanguages().isEmpty());
}

// The old text has 6 units and the new one 9, while the edit claims a growth of 7 at offset 40.
// Such an edit must not be applied to the old tree; the new text is parsed as a whole and all of
// it, {0, 9}, is reported as changed.
TEST(SyntaxHighlighter, MismatchedEditReparsesInFull)
{
    SyntaxHighlighter highlighter(L::json);
    highlighter.setText("[1, 2]");
    const QString text = "[1, 2, 3]";
    // The announced change does not fit the texts.
    const SyntaxOffsetSet changed = highlighter.applyEdit(text, SyntaxRange{40, 3}, 7);
    EXPECT_EQ(changed.ranges(), (QList<SyntaxRange>{{0, text.size()}}));
    EXPECT_EQ(shownName(highlighter.tokens(), find(text, "3")), "number");
}

// Random edits applied one by one must leave the same tokens and nested
// languages as a fresh parse of the final text: the incremental road and
// the reuse of nested layers lose nothing.
TEST(SyntaxHighlighter, IncrementalEditsMatchAFreshParse)
{
    // The start texts nest languages in different ways: front matter, style and script elements,
    // tagged templates with and without substitutions, and shell commands in YAML.
    const std::vector<std::pair<L, QString>> starts = {
        {L::astro, QString::fromUtf8("---\nconst t = css`a { b: c }`;\n---\n<h1>😀 {t}</h1>\n"
                                     "<style>p { color: red; }</style>\n<script>let x = 1;</script>\n")},
        {L::html, "<p class=\"a\">x</p>\n<script>const s = `<b>`; f(html`<i>${s}</i>`);</script>\n"
                  "<style>a { color: red }</style>\n"},
        {L::yaml, "a: 1\nrun: |\n  echo hi\nsteps:\n  - run: npm test\n"},
        {L::typescript, "const a = css`p { color: ${c}; }`;\nlet b = html`<style>i{}</style><script>f(1)</script>`;\n"},
    };
    // The pieces are mostly delimiters, so a single insertion can open or close a fence, tag,
    // string, template or block and change how the rest of the text is read.
    const QStringList pieces = {"<",  ">", "/",  "---\n", "\n", "`", "css`",   "${",    "}",  "script>",
                                "{ ", ";", "\"", "'",     "x",  "😀", "style>", "run: ", "  ", "html`"};
    // The fixed seed makes a failure repeat on the next run with the same standard library. One
    // generator serves all start texts, so reordering them or changing the number of steps changes
    // the edits that follow.
    std::mt19937 random(20240611);
    for (const auto &[language, start] : starts) {
        QString text = start;
        SyntaxHighlighter highlighter(language);
        highlighter.setText(text);
        // The highlighter lives through all the steps, so an error left by one edit is carried
        // into the next. Steps that would split a surrogate pair are skipped, so fewer than 150
        // edits may be made.
        for (int step = 0; step < 150; ++step) {
            // The upper bound is inclusive, so text can also be added at the very end. This also
            // keeps the loop going should the text ever become empty: a position of 0 then always
            // leads to an insertion.
            const qsizetype at = std::uniform_int_distribution<qsizetype>(0, text.size())(random);
            if (random() % 3 == 0 && at < text.size()) {
                qsizetype length = std::min<qsizetype>(text.size() - at, 1 + random() % 6);
                // If the last unit to go is the first half of a surrogate pair, the second half
                // goes too. In "a😀b", removing one unit at offset 1 therefore becomes removing
                // two.
                if (text.at(at + length - 1).isHighSurrogate() && at + length < text.size())
                    ++length;
                // A removal that began at the second half would leave the first half alone in the
                // text, so the step is dropped.
                if (text.at(at).isLowSurrogate()) {
                    continue;
                }
                text.remove(at, length);
                highlighter.applyEdit(text, SyntaxRange{at, 0}, -length);
            } else {
                // Inserting here would push the two halves of a pair apart. The size check comes
                // before at(), since the position may be the end of the text.
                if (at > 0 && at < text.size() && text.at(at).isLowSurrogate())
                    continue;
                const QString piece = pieces[random() % pieces.size()];
                text.insert(at, piece);
                highlighter.applyEdit(text, SyntaxRange{at, piece.size()}, piece.size());
            }
            SyntaxHighlighter fresh(language);
            fresh.setText(text);
            // Comparing after every step, not only at the end, names the first edit that goes
            // wrong, and the message prints the text that shows it. ASSERT stops there, because
            // later steps would build on a tree that already differs.
            ASSERT_EQ(highlighter.injectedLanguages(), fresh.injectedLanguages())
                << toString(language).toStdString() << " step " << step << "\n"
                << text.toStdString();
            ASSERT_EQ(highlighter.tokens(), fresh.tokens())
                << toString(language).toStdString() << " step " << step << "\n"
                << text.toStdString();
        }
    }
}

// Highlighters on several threads share the language configurations and
// their compiled queries.
TEST(SyntaxHighlighter, HighlightersOnSeveralThreadsAgree)
{
    // Filled on the main thread before any worker starts and only read afterwards, so it needs no
    // lock. Its order is that of samples(), which lets the workers use one index for both.
    std::vector<QList<SyntaxToken>> expected;
    for (const Sample &sample : samples()) {
        SyntaxHighlighter highlighter(sample.language);
        highlighter.setText(QString::fromUtf8(sample.text));
        expected.push_back(highlighter.tokens());
    }
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each worker builds its own highlighter for every parse; no highlighter object is shared.
        // Four threads with five rounds over eleven samples give 220 comparisons.
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                for (size_t i = 0; i < samples().size(); ++i) {
                    SyntaxHighlighter highlighter(samples()[i].language);
                    highlighter.setText(QString::fromUtf8(samples()[i].text));
                    if (highlighter.tokens() != expected[i])
                        ++mismatches;
                }
            }
        });
    }
    // The workers hold references to locals of this test, so they must end before it does.
    // Destroying a std::thread that is still joinable would also terminate the program. Only after
    // this is the number of mismatches final.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

#include "EntryDocuments/MarkdownSpanCache.h"

#include <QRandomGenerator>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace Ravelsund {
void PrintTo(const StyleSpan &span, std::ostream *out); // (MarkdownSyntaxTest.cpp)
inline void PrintTo(const TextRange &range, std::ostream *out)
{
    *out << "(" << range.location << "," << range.length << ")";
}
}

namespace {

const QString sample = QStringLiteral(
    "# Titel\n\nEin *Absatz* mit `Code`\nund [Link][r].\n\n"
    "> Zitat\n> > tiefer\n\n"
    "- eins\n- zwei\n\n  weiter\n\n"
    "```js\nconst a = 1;\n\nconst b = 2;\n```\n\n"
    "<!--\nKommentar\n\nweiter\n-->\n\n"
    "Text ~~weg~~ und **fett**\n===\n\n"
    "| a | b |\n|---|---|\n| *c* | d |\n\n"
    "[r]: https://example.org\n\n"
    "Ende mit ![Bild](b.png)\n");

// What a person types: Markdown signs, letters, line breaks, blanks.
const QString pieces[] = {QStringLiteral("*"), QStringLiteral("`"), QStringLiteral("```"), QStringLiteral("\n"),
                          QStringLiteral("\n\n"), QStringLiteral("> "), QStringLiteral("- "), QStringLiteral("x"),
                          QStringLiteral(" "), QStringLiteral("<!--"), QStringLiteral("-->"), QStringLiteral("["),
                          QStringLiteral("]:"), QStringLiteral("    "), QStringLiteral("#"), QStringLiteral("~~")};

} // namespace

// After any edit the kept and the new spans are exactly those of a parse of
// the whole text.
TEST(MarkdownSpanCache, EditsGiveTheSpansOfAWholeParse)
{
    QRandomGenerator random(20261216);
    for (int round = 0; round < 150; ++round) {
        MarkdownSpanCache cache;
        // (most rounds without the reference definition, which makes the
        // cache parse the whole text)
        QString text = sample;
        if (round % 4 != 0)
            text.replace(QStringLiteral("[r]: https://example.org\n\n"), QString());
        cache.setText(text);
        for (int step = 0; step < 60; ++step) {
            const qsizetype position = random.bounded(int(text.size() + 1));
            const qsizetype removed =
                random.bounded(4) == 0 ? qMin<qsizetype>(random.bounded(6), text.size() - position) : 0;
            const QString inserted = random.bounded(3) == 0 ? QString() : pieces[random.bounded(int(std::size(pieces)))];
            const QString before = text;
            text.replace(position, removed, inserted);
            const TextRange changed = cache.applyEdit(text, position, removed, inserted.size());
            const MarkdownSyntax::Analysis whole = MarkdownSyntax::analyse(text);
            ASSERT_EQ(cache.spans(), whole.spans)
                << "round " << round << " step " << step << "\nbefore:\n"
                << before.toStdString() << "\nafter:\n"
                << text.toStdString();
            // (the parser places a few text nodes of broken tables at the
            // start of their part: words out of order are left out of the
            // comparison)
            const auto ordered = [](const std::vector<TextRange> &ranges) {
                std::vector<TextRange> result;
                for (const TextRange &range : ranges) {
                    if (result.empty() || range.location >= result.back().end())
                        result.push_back(range);
                }
                return result;
            };
            ASSERT_EQ(ordered(cache.prose()), ordered(whole.prose)) << round << " " << step << "\nafter:\n" << text.toStdString();
            EXPECT_GE(changed.location, 0);
            EXPECT_LE(changed.end(), text.size());
        }
    }
}

TEST(MarkdownSpanCache, AnEditReparsesOnlyItsPart)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Absatz %1 mit *Betonung*.\n\n").arg(i);
    MarkdownSpanCache cache;
    cache.setText(text);
    const qsizetype at = text.indexOf(QStringLiteral("Absatz 100")) + 3;
    text.insert(at, QStringLiteral("x"));
    const TextRange changed = cache.applyEdit(text, at, 0, 1);
    EXPECT_LT(changed.length, 200);
    EXPECT_LE(changed.location, at);
    EXPECT_GE(changed.end(), at + 1);

    // Opening a fence runs to the end of the text: all of it.
    text.insert(at, QStringLiteral("\n```\n"));
    EXPECT_EQ(cache.applyEdit(text, at, 0, 5).end(), text.size());
    EXPECT_EQ(cache.spans(), MarkdownSyntax::spans(text));
}

// MDX: the import and export statements at the top are one code span and
// hold no prose, also after edits, which give what a whole parse gives.
TEST(MarkdownSpanCache, MDXStatementsAtTheTopAreCode)
{
    const QString head = QStringLiteral("import Bild from '~/assets/bild.astro';\n"
                                        "import { Karte,\n  Liste } from '~/components/karte.astro';\n\n"
                                        "export const titel = 'Wort';\n\n");
    const QString text = head + QStringLiteral("# Titel\n\nEin ~Satz~ mit Wörtern.\n");
    const qsizetype statements = head.size() - 2;
    EXPECT_EQ(MarkdownSyntax::mdxStatementsLength(text), statements);
    EXPECT_EQ(MarkdownSyntax::mdxStatementsLength(u"# import\nimport x from 'y'"), 0);

    // As Markdown the paths' "~" strike text through.
    const auto struck = [&](const std::vector<StyleSpan> &spans) {
        return std::any_of(spans.begin(), spans.end(), [&](const StyleSpan &span) {
            return span.kind.tag == StyleSpan::Kind::Strikethrough && span.range.location < statements;
        });
    };
    EXPECT_TRUE(struck(MarkdownSyntax::analyse(text).spans));
    const MarkdownSyntax::Analysis mdx = MarkdownSyntax::analyse(text, true);
    EXPECT_FALSE(struck(mdx.spans));
    ASSERT_FALSE(mdx.spans.empty());
    EXPECT_EQ(mdx.spans.front(), (StyleSpan{{0, statements}, StyleSpan::Kind::CodeBlock}));
    for (const TextRange &range : mdx.prose)
        EXPECT_GE(range.location, statements);
    // The Markdown after them keeps its looks.
    EXPECT_TRUE(std::any_of(mdx.spans.begin(), mdx.spans.end(), [&](const StyleSpan &span) {
        return span.kind.tag == StyleSpan::Kind::Strikethrough && span.range.location > statements;
    }));

    QRandomGenerator random(3612);
    for (int round = 0; round < 60; ++round) {
        MarkdownSpanCache cache;
        cache.setMDX(true);
        QString edited = text + sample;
        edited.replace(QStringLiteral("[r]: https://example.org\n\n"), QString());
        cache.setText(edited);
        for (int step = 0; step < 40; ++step) {
            const qsizetype position = random.bounded(int(edited.size() + 1));
            const QString inserted = random.bounded(5) == 0 ? QStringLiteral("import ")
                                                            : pieces[random.bounded(int(std::size(pieces)))];
            edited.insert(position, inserted);
            cache.applyEdit(edited, position, 0, inserted.size());
            ASSERT_EQ(cache.spans(), MarkdownSyntax::analyse(edited, true).spans)
                << round << " " << step << "\n" << edited.toStdString();
        }
    }
}

// A whole .md or .mdx file (the raw view): the front matter block is one code
// span, its last line is no setext heading, and the MDX imports after it are
// code; after edits the spans are those of a whole parse.
TEST(MarkdownSpanCache, TheFrontMatterOfAWholeFileIsData)
{
    const QString frontMatter = QStringLiteral("---\ntitle: Hallo Welt\ntags: [a, b]\n---\n");
    const QString imports = QStringLiteral("import Bild from '~/assets/bild.astro';\nimport Karte from '~/components/karte.astro';\n");
    const QString text = frontMatter + imports + QStringLiteral("\n# Titel\n\nEin ~Satz~ mit Wörtern.\n");
    const qsizetype body = frontMatter.size();
    const auto within = [](const std::vector<StyleSpan> &spans, StyleSpan::Kind::Tag tag, qsizetype end) {
        return std::any_of(spans.begin(), spans.end(), [&](const StyleSpan &span) {
            return span.kind.tag == tag && span.range.location < end;
        });
    };
    // Read as plain Markdown, the closing "---" makes a heading of the
    // block and the paths' "~" strike the imports through.
    const MarkdownSyntax::Analysis plain = MarkdownSyntax::analyse(text, true);
    EXPECT_TRUE(within(plain.spans, StyleSpan::Kind::Heading, body));
    EXPECT_TRUE(within(plain.spans, StyleSpan::Kind::Strikethrough, body + imports.size()));

    const MarkdownSyntax::Analysis file = MarkdownSyntax::analyse(text, true, true);
    ASSERT_GE(file.spans.size(), 2u);
    EXPECT_EQ(file.spans[0], (StyleSpan{{0, body - 1}, StyleSpan::Kind::CodeBlock}));
    EXPECT_EQ(file.spans[1], (StyleSpan{{body, imports.size() - 1}, StyleSpan::Kind::CodeBlock}));
    EXPECT_FALSE(within(file.spans, StyleSpan::Kind::Heading, body + imports.size()));
    EXPECT_FALSE(within(file.spans, StyleSpan::Kind::Strikethrough, body + imports.size()));
    for (const TextRange &range : file.prose)
        EXPECT_GE(range.location, body + imports.size());
    // The Markdown after them keeps its looks.
    EXPECT_TRUE(within(file.spans, StyleSpan::Kind::Heading, text.size()));
    EXPECT_TRUE(within(file.spans, StyleSpan::Kind::Strikethrough, text.size()));
    // A .md file: no statements, the same block.
    EXPECT_EQ(MarkdownSyntax::analyse(text, false, true).spans.front(), file.spans.front());
    // Without a closed block it is all Markdown.
    const QString open = QStringLiteral("---\nnie zu\n");
    EXPECT_EQ(MarkdownSyntax::analyse(open, false, true).spans, MarkdownSyntax::analyse(open).spans);

    const QString pieces2[] = {QStringLiteral("---\n"), QStringLiteral("+++"), QStringLiteral("import "),
                               QStringLiteral("\n"), QStringLiteral("x"), QStringLiteral("~"), QStringLiteral("# ")};
    QRandomGenerator random(5717);
    for (int round = 0; round < 60; ++round) {
        for (const bool mdx : {false, true}) {
            MarkdownSpanCache cache;
            cache.setMDX(mdx);
            cache.setFrontMatter(true);
            QString edited = text + sample;
            edited.replace(QStringLiteral("[r]: https://example.org\n\n"), QString());
            cache.setText(edited);
            for (int step = 0; step < 40; ++step) {
                const qsizetype position = random.bounded(int(edited.size() + 1));
                const qsizetype removed =
                    random.bounded(4) == 0 ? qMin<qsizetype>(random.bounded(5), edited.size() - position) : 0;
                const QString inserted = random.bounded(2) == 0 ? pieces2[random.bounded(int(std::size(pieces2)))]
                                                                : pieces[random.bounded(int(std::size(pieces)))];
                edited.replace(position, removed, inserted);
                cache.applyEdit(edited, position, removed, inserted.size());
                ASSERT_EQ(cache.spans(), MarkdownSyntax::analyse(edited, mdx, true).spans)
                    << round << " " << step << "\n" << edited.toStdString();
            }
        }
    }
}

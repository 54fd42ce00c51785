#include "SiteStructure/PageSources.h"
#include "Support/GitTestTools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::writeFile;

namespace {

// n distinct words "w<prefix><i>".
QString wordRun(const QString &prefix, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString("w%1x%2").arg(prefix).arg(i);
    return list.join(' ');
}

} // namespace

TEST(PageSources, WordsAreRunsOfLettersAndNumbers)
{
    const std::vector<std::pair<QString, QStringList>> cases{
        {"hallo, welt!", {"hallo", "welt"}},
        {"", {}},
        {" -- ... ", {}},
        {"a1b2 c_d", {"a1b2", "c", "d"}},
        {QString::fromUtf8("straße über-all"), {QString::fromUtf8("straße"), "über", "all"}},
        // A letter with a combining accent is one letter; a mark after a
        // blank is no letter.
        {QString::fromUtf8("cafe\u0301 x \u0301y"), {QString::fromUtf8("cafe\u0301"), "x", "y"}},
        {QString::fromUtf8("٣٤ 日本語🙂ok"), {QString::fromUtf8("٣٤"), QString::fromUtf8("日本語"), "ok"}},
        {QString::fromUtf8("𝐀𝐁 c"), {QString::fromUtf8("𝐀𝐁"), "c"}}, // letters outside the BMP
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(PageSources::words(text), expected) << text.toStdString();
}

TEST(PageSources, ShinglesOfShortAndLongSegments)
{
    EXPECT_TRUE(PageSources::shingles({"eins zwei drei"}).isEmpty());
    EXPECT_EQ(PageSources::shingles({"Eins Zwei Drei Vier Fünf"}),
              PageSources::Shingles({QString::fromUtf8("eins zwei drei vier fünf")}));
    EXPECT_EQ(PageSources::shingles({"a b c d e f g h"}),
              PageSources::Shingles({"a b c d e f", "b c d e f g", "c d e f g h"}));
    // Shingles never span two segments.
    EXPECT_TRUE(PageSources::shingles({"a b c", "d e f"}).isEmpty());
}

TEST(PageSources, PlainText)
{
    EXPECT_EQ(PageSources::plain("<p>a<br>b</p>"), " a b ");
    EXPECT_EQ(PageSources::plain("x<script src=\"a\">var y = 1;</script>z<style>p{}</style>"), "x z ");
    EXPECT_EQ(PageSources::plain("a<!-- <p>hidden</p> -->b"), "a b");
    // Closing tags in capitals are no end of the element: tags go, content stays.
    EXPECT_EQ(PageSources::plain("<SCRIPT>keep me</SCRIPT>"), " keep me ");
    EXPECT_EQ(PageSources::plain("&amp;lt; &nbsp;&shy;x&ndash;&mdash;&quot;&#39;"), QString::fromUtf8("<  x–—\"'"));
}

TEST(PageSources, SegmentsByFileKind)
{
    EXPECT_EQ(PageSources::segments("  - title: Hallo Welt\n\nplain item\nurl: http://x", "yaml"),
              QStringList({" Hallo Welt", "plain item", " http://x"}));
    EXPECT_EQ(PageSources::segments("{\"a\": [\"<b>eins</b>\", 2, true, {\"k\": \"zwei\"}], \"n\": null}", "json"),
              QStringList({" eins ", "zwei"}));
    EXPECT_TRUE(PageSources::segments("\"just a string\"", "json").isEmpty());
    EXPECT_TRUE(PageSources::segments("{broken", "json").isEmpty());
    EXPECT_EQ(PageSources::segments("---\ntitle: Hallo\n---\nText [Mehr lesen](/blog/x) ![Bild](a.png)", "md"),
              QStringList({" Hallo", "\nText [Mehr lesen] ![Bild]"}));
    EXPECT_EQ(PageSources::segments("---\nno end", "mdx"), QStringList({"---\nno end"}));
    EXPECT_EQ(PageSources::segments("<h1>Hi</h1>", "astro"), QStringList({" Hi "}));
}

TEST(PageSources, CandidatesSkipSmallHiddenLargeAndForeignFiles)
{
    QTemporaryDir site, outside;
    const QString text = wordRun("a", 20);
    writeFile(site.path(), "src/content/a.md", text.toUtf8());
    writeFile(site.path(), "src/content/short.json", "{\"t\": \"eins zwei drei vier fünf sechs sieben\"}");
    writeFile(site.path(), "src/.hidden/b.md", text.toUtf8());
    writeFile(site.path(), "src/node_modules/c.md", text.toUtf8());
    writeFile(site.path(), "src/d.css", text.toUtf8());
    writeFile(site.path(), "src/latin1.txt", text.toLatin1() + " caf\xE9");
    writeFile(outside.path(), "e.md", text.toUtf8());

    QByteArray exact = text.toUtf8() + ' ';
    exact += QByteArray(PageSources::largestFile - exact.size(), 'z');
    writeFile(site.path(), "src/exact.txt", exact);
    writeFile(site.path(), "src/over.txt", exact + 'z');

    const auto candidates = PageSources::candidateShingles(
        site.path(), {"src", "src/content", "src", "../" + QDir(site.path()).relativeFilePath(outside.path())});
    QStringList paths;
    for (const auto &entry : candidates)
        paths << entry.first;
    EXPECT_EQ(paths, QStringList({"src/content/a.md", "src/exact.txt"}));
}

TEST(PageSources, MatchingPicksTheOneCoveringFile)
{
    QTemporaryDir site;
    const QString body = wordRun("body", 12); // 7 shingles
    writeFile(site.path(), "src/post.md", ("---\ntitle: x\n---\n" + body).toUtf8());
    writeFile(site.path(), "src/twin-a.md", wordRun("twin", 12).toUtf8());
    writeFile(site.path(), "src/twin-b.md", wordRun("twin", 12).toUtf8());
    writeFile(site.path(), "src/long.md", wordRun("long", 20).toUtf8());
    writeFile(site.path(), "src/longer.md", (wordRun("long", 20) + " extra").toUtf8());
    // 5 of the 7 shingles of this file are on the page: 0.71 < 0.8.
    writeFile(site.path(), "src/partial.md", (wordRun("part", 10) + " q r").toUtf8());

    const std::map<QString, QString> pages{
        {"/post", "Navigation Start Blog " + body + " Footer mit vielen weiteren Worten hier"},
        {"/twins", wordRun("twin", 12)},
        {"/long", wordRun("long", 20) + " extra"},
        {"/partial", wordRun("part", 10)},
        {"/tiny", "drei kleine Worte"},
    };
    const auto result = PageSources::match(pages, site.path(), {"src"});
    const std::map<QString, QString> expected{{"/post", "src/post.md"}, {"/long", "src/longer.md"}};
    EXPECT_EQ(result, expected);
}

struct SharedCase
{
    int pages;
    int covered;
    bool shared;

    friend void PrintTo(const SharedCase &c, std::ostream *os) { *os << c.covered << " of " << c.pages << " pages"; }
};

class PageSourcesShared : public ::testing::TestWithParam<SharedCase>
{
};

TEST_P(PageSourcesShared, AFileOnManyPagesIsNoSource)
{
    const auto c = GetParam();
    QTemporaryDir site;
    const QString footer = wordRun("footer", 10);
    writeFile(site.path(), "src/Footer.astro", footer.toUtf8());
    std::map<QString, QString> pages;
    for (int i = 0; i < c.pages; ++i)
        pages.emplace(QString("/p%1").arg(i),
                      wordRun(QString("page%1").arg(i), 8) + (i < c.covered ? " " + footer : ""));
    const auto result = PageSources::match(pages, site.path(), {"src"});
    EXPECT_EQ(result.size(), c.shared ? 0u : size_t(c.covered));
}

INSTANTIATE_TEST_SUITE_P(Thresholds, PageSourcesShared,
                         ::testing::Values(SharedCase{10, 4, false}, SharedCase{10, 5, true}, SharedCase{20, 5, false},
                                           SharedCase{20, 6, true}, SharedCase{20, 20, true}));

/*
 * Follows glob patterns from their translation into a regular expression up to the decision
 * whether a path belongs to a collection. The Glob tests fix the translation, the matching of
 * whole paths, the syntax that is refused and the bound on backtracking. The EntryFiles tests
 * cover the rules for extensions. The CollectionSource tests then combine positive and negative
 * patterns, with separate rules for a source that has no patterns or does not read from a folder.
 */
#include "ProjectModel/Glob.h"
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/EntryFiles.h"

#include "Support/CaseLabel.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(Glob, RegexSourceOfTheWorkedExamples)
{
    EXPECT_EQ(Glob::regexSource(u"**/*.md"), QStringLiteral(R"((?:(?!\.)[^/]+/)*(?!\.)[^/]*\.md)"));
    EXPECT_EQ(Glob::regexSource(u"*.{md,mdx}"), QStringLiteral(R"((?!\.)[^/]*\.(?:md|mdx))"));
    EXPECT_EQ(Glob::regexSource(u"**"), QStringLiteral(R"((?:(?!\.)[^/]+(?:/(?!\.)[^/]+)*)?)"));
    EXPECT_EQ(Glob::regexSource(u"a**"), QStringLiteral("a[^/]*"));
    EXPECT_EQ(Glob::regexSource(u"x/?"), QStringLiteral(R"(x/(?!\.)[^/])"));
    // The glob's "!" turns into the regex negation "^", and the backslash is escaped so that it
    // stays a plain member of the set.
    EXPECT_EQ(Glob::regexSource(u"[!a\\b]"), QStringLiteral(R"([^a\\b])"));
    EXPECT_EQ(Glob::regexSource(u""), QString());
}

namespace {

struct MatchCase
{
    // UTF-16 literals keep decomposed and supplementary characters exactly as written.
    const char16_t *pattern;
    const char16_t *path;
    bool matches;
    friend void PrintTo(const MatchCase &c, std::ostream *os)
    {
        *os << caseLabel(c.pattern) << " vs " << caseLabel(c.path);
    }
};

class GlobMatching : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(GlobMatching, MatchesWholePaths)
{
    const MatchCase &c = GetParam();
    EXPECT_EQ(Glob::matches(QStringView(c.pattern), QStringView(c.path)), c.matches)
        << QString::fromUtf16(c.pattern).toStdString() << " vs " << QString::fromUtf16(c.path).toStdString();
}

// Broken syntax is taken literally: "[abc" without its closing bracket and a stray "}" match
// themselves. Regex signs such as "^", "$" and "+" have to be escaped for the same result. Because
// the whole path counts, "x.mdx" needs the second alternative of {md,mdx}; stopping after "md"
// would leave the "x" over. A star must not cut a character in two, so "cafe*" does not match an é
// written as e plus accent.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatching,
    ::testing::Values(MatchCase{u"", u"", true}, MatchCase{u"", u"a", false},
                      // "**" alone: every path without dot-components, and the empty path
                      MatchCase{u"**", u"", true}, MatchCase{u"**", u"a/b/c.md", true},
                      MatchCase{u"**", u"a/.git/c", false}, MatchCase{u"*.md", u".hidden.md", false},
                      MatchCase{u"*.md", u"post.md", true}, MatchCase{u"*.md", u"dir/post.md", false},
                      MatchCase{u"**/*.md", u"a/b/post.md", true}, MatchCase{u"**/*.md", u"post.md", true},
                      MatchCase{u"**/*.md", u"a/.drafts/post.md", false},
                      // a literal dot does match a dot file
                      MatchCase{u".*.md", u".hidden.md", true},
                      // a double star that is not a whole segment is a plain star, without the dot rule
                      MatchCase{u"a**.md", u"a.x.md", true}, MatchCase{u"a**.md", u"a/b.md", false},
                      MatchCase{u"x/**.md", u"x/.b.md", true}, MatchCase{u"[!a]*.md", u"b.md", true},
                      MatchCase{u"[!a]*.md", u"a.md", false}, MatchCase{u"[abc", u"[abc", true},
                      MatchCase{u"a}b,c", u"a}b,c", true}, MatchCase{u"*.{md,mdx}", u"x.mdx", true},
                      MatchCase{u"*.{md,mdx}", u"x.mdoc", false}, MatchCase{u"?.md", u".a", false},
                      MatchCase{u"a^$|.md", u"a^$|.md", true}, MatchCase{u"a+b(c).md", u"a+b(c).md", true},
                      // one user-perceived character per "?", also when it is decomposed
                      MatchCase{u"caf?.md", u"cafe\u0301.md", true}, MatchCase{u"cafe*.md", u"cafe\u0301.md", false},
                      MatchCase{u"caf[e\u0301].md", u"cafe\u0301.md", true},
                      MatchCase{u"caf[e\u0301].md", u"cafe.md", false}, MatchCase{u"\U00100000?", u"\U00100000x", true},
                      MatchCase{u"\U00100000?", u"x\U00100000", false}));

} // namespace

TEST(Glob, SupportedPatterns)
{
    for (const char16_t *pattern : {u"*.md", u"**/*.{md,mdx}", u"[a-z]*.md", u"blog/*.md", u""})
        EXPECT_TRUE(Glob::isSupported(pattern)) << QString::fromUtf16(pattern).toStdString();
    // These forms are ranges, escapes, extended groups, and nested braces or brackets. A source
    // uses this answer to report patterns, so new syntax in the matcher has to be reflected here.
    for (const char16_t *pattern : {u"{1..3}.md", u"a\\*.md", u"!(draft).md", u"@(a|b).md", u"+(a).md", u"*(a).md",
                                    u"?(a).md", u"{a,{b,c}}.md", u"[[a]].md"})
        EXPECT_FALSE(Glob::isSupported(pattern)) << QString::fromUtf16(pattern).toStdString();
}

TEST(Glob, HostilePatternsEndAsNoMatchQuickly)
{
    // Nested stars over a long name backtrack polynomially; the bound on
    // backtracking turns that into "no match".
    const QString pattern = QStringLiteral("*a").repeated(14) + QStringLiteral("c*b");
    const QString path = QString(200, u'a') + u'b';
    // The path has no "c", so false is also the true answer; the bound changes how soon it comes.
    EXPECT_FALSE(Glob::matches(pattern, path));
    // The bound must leave ordinary work alone: nearly the same pattern over the same long name
    // still finds its match.
    EXPECT_TRUE(Glob::matches(QStringLiteral("*a").repeated(14) + QStringLiteral("*b"), path));
    // Alternatives that all fail late: 2^32 ways without the bound.
    const QString group = QStringLiteral("{a,a}").repeated(32) + QStringLiteral("c*");
    // After 32 groups the pattern needs a "c" but meets "b", and each group could be tried a
    // second way.
    EXPECT_FALSE(Glob::matches(group, QString(32, u'a') + QStringLiteral("bc")));
    EXPECT_TRUE(Glob::matches(group, QString(32, u'a') + QStringLiteral("cb")));
}

TEST(Glob, NormalizedDropsEveryLeadingDotSlash)
{
    // Just the leading run of "./" goes; the one in the middle stays.
    EXPECT_EQ(Glob::normalized(u"././a/./b"), QStringLiteral("a/./b"));
    EXPECT_EQ(Glob::normalized(u"a"), QStringLiteral("a"));
}

TEST(EntryFiles, ExtensionsAreComparedInLowerCase)
{
    EXPECT_TRUE(EntryFiles::isEntry(u"data/x.JSON"));
    EXPECT_TRUE(EntryFiles::hasFrontmatter(u"a/b.markdown"));
    EXPECT_FALSE(EntryFiles::hasFrontmatter(u"a/b.json"));
    EXPECT_FALSE(EntryFiles::isEntry(u"README"));
    // A name that is nothing but a dot and letters has no extension, so ".md" is a hidden file and
    // no entry.
    EXPECT_FALSE(EntryFiles::isEntry(u".md"));
    // The dot belongs to the folder, and the search for an extension must not cross the slash.
    EXPECT_EQ(EntryFiles::extension(u"dir.v2/name"), QString());
    EXPECT_EQ(EntryFiles::extension(u"a/b.tar.gz"), QStringLiteral("gz"));
}

TEST(CollectionSource, WithoutPatternsOnlyMarkdownDirectlyInTheFolder)
{
    // Without patterns the comparison keeps case, so "a.MD" is refused here although EntryFiles
    // lowers extensions first. "markdown" is refused as well.
    const CollectionSource source(QStringLiteral("src/content/blog"), std::nullopt, true);
    for (const char *path : {"a.md", "b.mdx", "c.mdoc"})
        EXPECT_TRUE(source.matches(QString::fromUtf8(path))) << path;
    for (const char *path : {"a.MD", "a.markdown", "sub/a.md", "a.json", "a"})
        EXPECT_FALSE(source.matches(QString::fromUtf8(path))) << path;
}

TEST(CollectionSource, NegativePatternsExcludeFilesAndTheirFolders)
{
    // The leading "./" is dropped from both patterns, also behind the "!". The exclusion names a
    // folder and covers what lies below it at any depth, but it is tied to the base folder, so
    // "guide/drafts/a.md" stays in.
    const CollectionSource source(QStringLiteral("docs"),
                                  QStringList{QStringLiteral("./**/*.md"), QStringLiteral("!./drafts")}, false);
    EXPECT_TRUE(source.matches(QStringLiteral("a.md")));
    EXPECT_TRUE(source.matches(QStringLiteral("guide/a.md")));
    EXPECT_FALSE(source.matches(QStringLiteral("drafts/a.md")));
    EXPECT_FALSE(source.matches(QStringLiteral("drafts/deep/a.md")));
    EXPECT_TRUE(source.matches(QStringLiteral("guide/drafts/a.md")));
    EXPECT_FALSE(source.matches(QStringLiteral("a.mdx")));

    const CollectionSource file(CollectionSource::Loader::file(QStringLiteral("data/a.json")));
    // A file source has no entry files to match, not even the file it reads.
    EXPECT_FALSE(file.matches(QStringLiteral("data/a.json")));
    EXPECT_FALSE(
        CollectionSource(CollectionSource::Loader::other(QStringLiteral("x"))).matches(QStringLiteral("a.md")));
}

TEST(CollectionSource, PathsThatLeaveTheBaseFolderNeverMatch)
{
    // The first pattern spells out the outside folder, so the glob alone would accept
    // "../secret/a.md". The path itself therefore has to be refused, whatever the patterns say.
    const CollectionSource source(QStringLiteral("docs"),
                                  QStringList{QStringLiteral("../secret/*.md"), QStringLiteral("**/*.md")}, false);
    EXPECT_FALSE(source.matches(QStringLiteral("../secret/a.md")));
    EXPECT_FALSE(source.matches(QStringLiteral("/etc/a.md")));
    // One step down and two up ends above the base folder, though the path starts inside it.
    EXPECT_FALSE(source.matches(QStringLiteral("a/../../b.md")));
}

TEST(CollectionSource, UnsupportedPatternsAreListedAsWritten)
{
    const CollectionSource source(QStringLiteral("docs"),
                                  QStringList{QStringLiteral("!(draft)*.md"), QStringLiteral("{a,{b,c}}.md"),
                                              QStringLiteral("!./drafts/**"), QStringLiteral("*.{md,mdx}"),
                                              QStringLiteral("{1..9}.md"), QStringLiteral("!a\\b")},
                                  false);
    EXPECT_EQ(source.unsupportedPatterns(), (QStringList{QStringLiteral("!(draft)*.md"), QStringLiteral("{a,{b,c}}.md"),
                                                         QStringLiteral("{1..9}.md"), QStringLiteral("!a\\b")}));
    EXPECT_TRUE(CollectionSource(QStringLiteral("x"), std::nullopt, true).unsupportedPatterns().isEmpty());
}

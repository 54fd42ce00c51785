/*
 * Checks how URL patterns for content collections are guessed from an Astro site's route files.
 * Each test writes small pages into a temporary site and names the collections to look for; the
 * guess comes from which page reads a collection and from the folder that page lies in. Further
 * tests merge guesses with a configured file, list all pages that read a collection, and cover
 * symbolic links. The last part tests on plain strings how the text of getStaticPaths is cut out,
 * which limits the search for collection names.
 */
#include "ProjectModel/ProjectConfig.h"

#include "SiteFolderFixture.h"
#include "Support/CaseLabel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// A typical route page: the collection is read inside getStaticPaths, and the text never mentions
// "data.slug", so its pattern uses {id}.
const QByteArray blogRoute = R"(---
import { getCollection } from 'astro:content';
export async function getStaticPaths() {
  const posts = await getCollection("blog");
  return posts.map((post) => ({ params: { slug: post.id }, props: { post } }));
}
const { post } = Astro.props;
---
<h1>{post.data.title}</h1>
)";

} // namespace

TEST(URLGuess, ParameterFilesGiveAPatternFromTheirFolder)
{
    SiteFolder site;
    // The parameter's name does not matter: "[slug]" still gives {id}, while the "data.slug" in
    // the docs page gives {slug}.
    site.write("src/pages/blog/[slug].astro", blogRoute);
    site.write("src/pages/docs/api/[...path].astro",
               "---\nconst entries = await getCollection('docs');\nconst s = entry.data.slug;\n---\n");
    // The pages from here on give no guess: one lies below a parameter folder, one has no
    // parameter in its name, one names its collection in backticks, and one is a .ts file.
    site.write("src/pages/[lang]/news/[slug].astro", "getCollection('news')");
    site.write("src/pages/news/post.astro", "getCollection('news')");
    site.write("src/pages/tmpl/[id].astro", "getCollection(`tmpl`)");
    site.write("src/pages/events/[id].ts", "getCollection('events')");
    EXPECT_EQ(ProjectConfig::guessedURLs(site.root(), {"blog", "docs", "news", "tmpl", "events", "absent"}),
              (std::map<QString, QString>{{"blog", "/blog/{id}/"}, {"docs", "/docs/api/{slug}/"}}));

    SiteFolder slugSite;
    // The slug is mentioned in the markup, outside getStaticPaths, and still changes the pattern
    // from {id} to {slug}.
    slugSite.write("src/pages/blog/[slug].astro", blogRoute + "\n<p>{post.data.slug}</p>");
    EXPECT_EQ(ProjectConfig::guessedURLs(slugSite.root(), {"blog"}).at("blog"), QStringLiteral("/blog/{slug}/"));
}

TEST(URLGuess, OnlyGetStaticPathsIsSearchedWhenThereIsOne)
{
    SiteFolder site;
    // The docs collection is found through getEntry inside the function. The read of "blog" comes
    // after its end and is ignored, so "blog" gets no guess.
    site.write("src/pages/guide/[...slug].astro", R"(---
export const getStaticPaths = (async () => {
  const docs = await getEntry('docs', 'intro');
  return [];
}) satisfies GetStaticPaths;
const sidebar = await getCollection('blog');
---
)");
    EXPECT_EQ(ProjectConfig::guessedURLs(site.root(), {"blog", "docs"}),
              (std::map<QString, QString>{{"docs", "/guide/{id}/"}}));
    // The first route file met keeps the guess.
    site.write("src/pages/a/[id].astro", "getCollection('docs')");
    // The new page lies in "a", which is met before "guide", so its pattern replaces the earlier
    // result.
    EXPECT_EQ(ProjectConfig::guessedURLs(site.root(), {"docs"}).at("docs"), QStringLiteral("/a/{id}/"));
}

TEST(URLGuess, TopLevelCatchAllAddsTheHomeAddress)
{
    SiteFolder site;
    site.write("src/pages/[...slug].astro", "getCollection('pages')");
    const ProjectConfig guessed = ProjectConfig::guessed(site.root(), {"pages"});
    EXPECT_EQ(guessed.collections.at("pages").url, QStringLiteral("/{id}/"));
    // "/{id}/" does not cover the home page, so "/" is listed as an extra address.
    EXPECT_EQ(guessed.extraUrls, QStringList{"/"});
    // With an index page of its own, the site no longer gets the extra address.
    site.write("src/pages/index.astro", "<h1>Home</h1>");
    EXPECT_TRUE(ProjectConfig::guessed(site.root(), {"pages"}).extraUrls.isEmpty());
    EXPECT_EQ(ProjectConfig::guessed(site.root(), {}), ProjectConfig());
}

TEST(URLGuess, EffectiveKeepsConfiguredPatternsAndFlags)
{
    SiteFolder site;
    site.write("src/pages/blog/[slug].astro", blogRoute);
    site.write("src/pages/news/[id].astro", "getCollection('news')");
    site.write("src/pages/[...slug].astro", "getCollection('pages')");

    // The three entries differ in what they set: "blog" has a pattern, "news" only a flag, and
    // "legacy" nothing.
    ProjectConfig file;
    file.collections["blog"] = {QStringLiteral("/articles/{id}/"), std::nullopt};
    file.collections["news"] = {std::nullopt, false};
    file.collections["legacy"] = {std::nullopt, std::nullopt};
    file.extraUrls = {"/"};
    const ProjectConfig::Effective effective =
        ProjectConfig::effective(file, site.root(), {"pages", "news", "blog", "menu", "authors"});

    EXPECT_EQ(effective.config.collections.at("blog").url, QStringLiteral("/articles/{id}/"));
    // The pattern is guessed, while the configured false is kept beside it.
    EXPECT_EQ(effective.config.collections.at("news"), (ProjectConfig::Collection{"/news/{id}/", false}));
    EXPECT_EQ(effective.config.collections.at("pages"), (ProjectConfig::Collection{"/{id}/", std::nullopt}));
    // Only collections whose pattern was filled in count as guessed, so "blog" is not among them.
    EXPECT_EQ(effective.guessed, (std::set<QString>{"news", "pages"}));
    EXPECT_EQ(effective.config.extraUrls, QStringList{"/"}); // not added twice
    // The names come out sorted, although "menu" was passed first. "legacy" is missing because it
    // was not among the collections passed in.
    EXPECT_EQ(effective.withoutURL, (QStringList{"authors", "menu"}));
}

TEST(URLGuess, RouteFilesListEveryReaderSorted)
{
    SiteFolder site;
    site.write("src/pages/blog/[slug].astro", blogRoute);
    // Listing readers is wider than guessing: pages without a parameter, .ts and .mdx files and
    // names in backticks all count.
    site.write("src/pages/rss.xml.ts", "const posts = await getCollection(`blog`);");
    site.write("src/pages/index.mdx", "{await getCollection('blog')} {getEntry(\"pages\", 'x')}");
    // The .txt ending rules this file out, and the byte 0xFF makes the next one invalid UTF-8, so
    // neither is listed.
    site.write("src/pages/notes.txt", "getCollection('blog')");
    site.write("src/pages/broken.astro", QByteArray("getCollection('blog') \xff"));
    // "none" has no reader and therefore no key at all, rather than an empty list.
    EXPECT_EQ(ProjectConfig::routeFiles(site.root(), {"blog", "pages", "none"}),
              (std::map<QString, QStringList>{
                  {"blog", {"src/pages/blog/[slug].astro", "src/pages/index.mdx", "src/pages/rss.xml.ts"}},
                  {"pages", {"src/pages/index.mdx"}}}));
    SiteFolder empty;
    EXPECT_TRUE(ProjectConfig::routeFiles(empty.root(), {"blog"}).empty());
}

TEST(URLGuess, LinksAreFollowedOnlyInsideTheSiteAndNeverInACycle)
{
    SiteFolder site;
    QTemporaryDir outside;
    QDir(outside.path()).mkpath("blog");
    // Written with QFile directly, because SiteFolder writes below its own root.
    QFile route(QDir(outside.path()).filePath("blog/[slug].astro"));
    ASSERT_TRUE(route.open(QIODevice::WriteOnly));
    route.write("getCollection('blog')");
    route.close();
    // This also creates "src/pages/docs", which must exist before the links are placed in and
    // beside it.
    site.write("src/pages/docs/[id].astro", "getCollection('docs')");
    // Three links: "blog" leads out of the site and is ignored, "loop" leads back to a folder
    // above itself, and "mirror" is a second way to "docs". Following the last two blindly would
    // never end or would list the docs page twice.
    ASSERT_TRUE(QFile::link(QDir(outside.path()).filePath("blog"), QDir(site.root()).filePath("src/pages/blog")));
    ASSERT_TRUE(
        QFile::link(QDir(site.root()).filePath("src/pages"), QDir(site.root()).filePath("src/pages/docs/loop")));
    ASSERT_TRUE(
        QFile::link(QDir(site.root()).filePath("src/pages/docs"), QDir(site.root()).filePath("src/pages/mirror")));

    EXPECT_EQ(ProjectConfig::guessedURLs(site.root(), {"blog", "docs"}),
              (std::map<QString, QString>{{"docs", "/docs/{id}/"}}));
    EXPECT_EQ(ProjectConfig::routeFiles(site.root(), {"docs"}).at("docs"), (QStringList{"src/pages/docs/[id].astro"}));
}

namespace {

// A source text with the part expected to be cut out, or std::nullopt when getStaticPaths does not
// occur.
struct CutCase
{
    const char16_t *text;
    std::optional<QString> body;
    friend void PrintTo(const CutCase &c, std::ostream *os) { *os << caseLabel(c.text); }
};

class StaticPathsBody : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(StaticPathsBody, CutsTheDefinitionByBracketCounting)
{
    EXPECT_EQ(ProjectConfig::staticPathsBody(GetParam().text), GetParam().body);
}

// The cut starts at the name itself, so "export" is left out. A closing brace that brings the
// bracket count back to zero ends it and is included. Outside all brackets, a semicolon or line
// feed also ends it and is left out, unless "satisfies" follows on the next line. In "(async () =>
// { … })" the inner brace does not end the cut, because the parenthesis is still open. Brackets
// within string literals are counted too, and an unclosed definition runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaticPathsBody,
    ::testing::Values(
        CutCase{u"const a = 1;", std::nullopt},
        CutCase{u"x\nexport async function getStaticPaths() {\n  return [];\n}\nconst b = 2;",
                "getStaticPaths() {\n  return [];\n}"},
        CutCase{u"export const getStaticPaths = (async () => {\n  return [];\n}) satisfies GetStaticPaths;\nrest",
                "getStaticPaths = (async () => {\n  return [];\n}) satisfies GetStaticPaths"},
        CutCase{u"export const getStaticPaths = (() => [])\n  satisfies GetStaticPaths\nconst x = 1",
                "getStaticPaths = (() => [])\n  satisfies GetStaticPaths"},
        CutCase{u"export const getStaticPaths = (() => [])\nconst x = 1", "getStaticPaths = (() => [])"},
        CutCase{u"export const getStaticPaths = async () => {\n  return [];\n};\nmore",
                "getStaticPaths = async () => {\n  return [];\n}"},
        CutCase{u"getStaticPaths() { const s = \"}\"; return getCollection('x'); }",
                "getStaticPaths() { const s = \"}"},
        CutCase{u"export function getStaticPaths() {\n  return [", "getStaticPaths() {\n  return ["},
        // CR LF is one character and not a line feed: only ";" or a closing brace ends the cut
        CutCase{u"const getStaticPaths = (() => [])\r\nconst x = 1;\r\n",
                "getStaticPaths = (() => [])\r\nconst x = 1"}));

} // namespace

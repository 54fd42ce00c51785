/*
 * Checks how a menu tree in a data document is matched against the pages of a site. A temporary
 * site and a blog collection give the routes, a field list gives the tree's shape, and each test
 * hands both to the shape together with the same nested menu. Nodes are named by index paths, so
 * {1, 0} is the first child of the second top-level node. Operations that change the menu return
 * the changed data, and the tests look for the result there.
 */
#include "EntryDocuments/TreeShape.h"
#include "SiteStructure/SiteRoutes.h"

#include "FieldBuilders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Object = JSONValue::Object;

namespace {

// A site with three pages and a blog whose second entry is a draft, written
// with trailing slashes.
class MenuLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test runs
        // against a half-built site.
        ASSERT_TRUE(site.isValid());
        for (const char *page : {"index.astro", "about.astro", "kontakt.astro"}) {
            QDir(site.path()).mkpath("src/pages");
            QFile file(site.filePath(QStringLiteral("src/pages/") + page));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("---\n---\n<h1>Seite</h1>\n");
        }
        ProjectConfig config;
        config.collections["blog"].url = "/blog/{id}";
        AstroSettings settings;
        settings.site = QUrl("https://example.org");
        settings.trailingSlash = AstroSettings::TrailingSlash::Always;
        // The pages are on disk before the routes are built. As site is declared before routes,
        // the directory is removed only after routes is destroyed.
        routes = SiteRoutes(site.path(), config,
                            {{"blog", "hallo", json(R"({"title":"Hallo"})")},
                             {"blog", "entwurf", json(R"({"title":"Entwurf","draft":true})")}},
                            settings);
    }

    QTemporaryDir site;
    SiteRoutes routes;
    // The inner list has no list of its own, so the tree has two levels and an index path to a
    // node has at most two numbers.
    TreeShape shape = *TreeShape::detect(
        {field("nav", listOf({field("label", FieldKind::text(), true), field("href", FieldKind::text(), true),
                              field("children", listOf({field("label"), field("href")}))}))});
    Object menu = json(R"({"nav":[
        {"label":"Start","href":"/"},
        {"label":"Über uns","href":"/about/","children":[
            {"label":"Team","href":"/about#team"},
            {"label":"Kontakt","href":"https://example.org/kontakt/?x=1"}]},
        {"label":"Extern","href":"https://other.org/about/"},
        {"label":"Blog","href":"/blog/entwurf/","children":[
            {"label":"Kaputt","href":"/gibtsnicht/"},
            {"label":"Ohne Schrägstrich","href":"/blog/hallo"},
            {"label":"Zahl","href":5},
            {"href":"/blog/hallo/"}]}]})");
};

TEST_F(MenuLinks, PlacementsCompareAddressKeys)
{
    // Node {1} links to "/about/" and {1, 0} to "/about#team": neither the slash nor the fragment
    // makes it another page.
    const std::vector<IndexPath> about{{1}, {1, 0}};
    EXPECT_EQ(shape.placements("/about", menu, routes), about);
    EXPECT_EQ(shape.placements("/about/", menu, routes), about);
    EXPECT_EQ(shape.placements("https://example.org/about", menu, routes), about);
    EXPECT_EQ(shape.placements("/kontakt", menu, routes), (std::vector<IndexPath>{{1, 1}}));
    // Node {2} holds exactly this address, yet it is no placement, because its host is not that of
    // the site.
    EXPECT_TRUE(shape.placements("https://other.org/about/", menu, routes).empty());
    EXPECT_TRUE(shape.placements("/nirgends", menu, routes).empty());
}

TEST_F(MenuLinks, ParentsStopAboveTheDeepestLevel)
{
    // The empty path stands for the root list. Nodes 0 and 2 count as parents although they have
    // no children yet, while {1, 0} is too deep to take one.
    EXPECT_EQ(shape.parents(menu), (std::vector<IndexPath>{{}, {0}, {1}, {2}, {3}}));
}

TEST_F(MenuLinks, AddLinkAppendsUnlessThePageIsLinkedUnderTheSameParent)
{
    // Node {1, 1} already links there, as an absolute address with a query, so the page counts as
    // present under {1}.
    EXPECT_FALSE(shape.addLink("Kontakt", "/kontakt/", {1}, menu, routes));

    const auto top = shape.addLink("Kontakt", "/kontakt/", {}, menu, routes);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->path, (IndexPath{4}));
    EXPECT_EQ(*shape.node({4}, top->data), JSONValue::parse(R"({"label":"Kontakt","href":"/kontakt/"})"));

    // The start page is linked at {0}, but not under {3}. That node has children 0 to 3, so the
    // new one gets index 4.
    const auto child = shape.addLink("Start", "/", {3}, menu, routes);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->path, (IndexPath{3, 4}));
    EXPECT_EQ(shape.children({3}, child->data).size(), 5u);

    EXPECT_FALSE(shape.addLink("Tief", "/x", {1, 0}, menu, routes)); // below the deepest level
    EXPECT_FALSE(shape.addLink("Fort", "/x", {9}, menu, routes));    // no such parent

    // Neither level of this shape has a link field, so there is nowhere to put the address.
    const auto labelsOnly =
        *TreeShape::detect({field("nav", listOf({field("label"), field("c", listOf({field("label")}))}))});
    EXPECT_FALSE(labelsOnly.addLink("A", "/about", {}, json("{}"), routes));
}

TEST_F(MenuLinks, RelinkKeepsQueriesAndFragments)
{
    const auto about = shape.relink("/about/", "/ueber-uns", menu, routes);
    EXPECT_EQ(about.paths, (std::vector<IndexPath>{{1}, {1, 0}}));
    EXPECT_EQ(*shape.node({1}, about.data)->find("href"), JSONValue("/ueber-uns"));
    EXPECT_EQ(*shape.node({1, 0}, about.data)->find("href"), JSONValue("/ueber-uns#team"));
    EXPECT_EQ(shape.children({1}, about.data).size(), 2u);

    const auto kontakt = shape.relink("/kontakt", "/kontakt-neu", menu, routes);
    EXPECT_EQ(*shape.node({1, 1}, kontakt.data)->find("href"), JSONValue("/kontakt-neu?x=1"));

    const auto none = shape.relink("/nirgends", "/x", menu, routes);
    EXPECT_TRUE(none.paths.empty());
    EXPECT_EQ(none.data, menu);
}

TEST_F(MenuLinks, DeadLinksAreMissingPagesAndDrafts)
{
    // The missing slash of "/blog/hallo", the number in place of a link and the foreign host give
    // no finding. A parent is reported before its children.
    const auto dead = shape.deadLinks(menu, routes);
    ASSERT_EQ(dead.size(), 2u);
    EXPECT_EQ(dead[0].path, (IndexPath{3}));
    EXPECT_TRUE(std::holds_alternative<LinkFinding::Draft>(dead[0].finding.kind));
    EXPECT_EQ(dead[0].finding.path, "/nav/3/href");
    EXPECT_EQ(dead[1].path, (IndexPath{3, 0}));
    EXPECT_TRUE(std::holds_alternative<LinkFinding::Missing>(dead[1].finding.kind));
    EXPECT_EQ(dead[1].finding.path, "/nav/3/children/0/href");
    EXPECT_EQ(dead[1].finding.link, "/gibtsnicht/");
}

TEST_F(MenuLinks, TrailShowsUnlabelledNodesByPosition)
{
    // The position shown counts from one, so the node at index 3 without a label becomes "Nr. 4".
    EXPECT_EQ(shape.trail({3, 3}, menu), QString::fromUtf8("Blog › Nr. 4"));
    EXPECT_EQ(shape.trail({1, 0}, menu), QString::fromUtf8("Über uns › Team"));
}

} // namespace

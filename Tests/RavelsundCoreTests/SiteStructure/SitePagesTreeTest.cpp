#include "SiteStructure/SitePages.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

SitePage page(const QString &url)
{
    return SitePage{url, std::nullopt, SitePage::Built{}, SitePage::BuildState::built};
}

} // namespace

struct RouteCase
{
    const char *url;
    const char *route;
    bool matches;

    friend void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.url << " in " << c.route; }
};

class SitePagesMatching : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(SitePagesMatching, FillsRoutePatterns)
{
    const auto &c = GetParam();
    EXPECT_EQ(SitePages::matches(c.url, c.route), c.matches) << c.url << " ~ " << c.route;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SitePagesMatching,
    ::testing::Values(RouteCase{"/docs", "/docs/[[...slug]]", true}, RouteCase{"/docs", "/docs/[...slug]", false},
                      RouteCase{"/docs/a/b", "/docs/[[...slug]]", true},
                      RouteCase{"/docs/a/b", "/docs/[...slug]", true}, RouteCase{"/a/b", "/[id]", false},
                      RouteCase{"/Blog", "/blog", false}, RouteCase{"/", "/", true},
                      RouteCase{"/", "/[[...all]]", true}, RouteCase{"/blog/post-1", "/blog/post-[id]", false},
                      RouteCase{"/blog/post-[id]", "/blog/post-[id]", true},
                      RouteCase{"/a/x/y/b", "/a/[...rest]/b", true}, RouteCase{"/a/b", "/a/[...rest]/b", false},
                      RouteCase{"/de/blog/x/", "/[lang]/blog/[slug]", true},
                      RouteCase{"/x/y/z", "/[...a]/[...b]/z", true}));

TEST(SitePagesMatchingLimits, ManyRestParametersStayFast)
{
    // Without remembering partial results this takes C(40, 8) steps.
    QString url;
    for (int i = 0; i < 40; ++i)
        url += QString("/s%1").arg(i);
    EXPECT_FALSE(SitePages::matches(url, "/[...a]/[...b]/[...c]/[...d]/[...e]/[...f]/[...g]/[...h]/nowhere"));
    EXPECT_TRUE(SitePages::matches(url, "/[...a]/[...b]/[...c]/[...d]/[...e]/[...f]/[...g]/[...h]/s39"));
}

TEST(SitePagesTree, NodesFollowURLSegments)
{
    const std::vector<SitePage> pages{page("/blog"),   page("/"),  page("/blog/a"),
                                      page("/docs/x"), page("//"), page("/blog/")};
    const auto nodes = SitePages::tree(pages);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0], (SitePageNode{"/", "/", page("/"), std::nullopt}));

    EXPECT_EQ(nodes[1].id, "/blog");
    EXPECT_EQ(nodes[1].name, "blog");
    EXPECT_EQ(nodes[1].page, page("/blog/")); // the later page of the same node wins
    ASSERT_TRUE(nodes[1].children);
    EXPECT_EQ(*nodes[1].children, (std::vector<SitePageNode>{{"/blog/a", "a", page("/blog/a"), std::nullopt}}));

    EXPECT_EQ(nodes[2].id, "/docs");
    EXPECT_FALSE(nodes[2].page);
    ASSERT_TRUE(nodes[2].children);
    EXPECT_EQ(nodes[2].children->at(0).id, "/docs/x");
    EXPECT_FALSE(nodes[2].children->at(0).children);
}

TEST(SitePagesTree, DeepPathsKeepTheOrderTheyWereMetIn)
{
    const auto nodes = SitePages::tree({page("/z/2024/b"), page("/a"), page("/z/2023"), page("/z/2024/a")});
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, "/z");
    const auto &years = *nodes[0].children;
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].id, "/z/2024");
    EXPECT_EQ(years[1].id, "/z/2023");
    EXPECT_EQ(years[0].children->at(0).id, "/z/2024/b");
    EXPECT_EQ(years[0].children->at(1).id, "/z/2024/a");
    EXPECT_EQ(nodes[1].id, "/a");
}

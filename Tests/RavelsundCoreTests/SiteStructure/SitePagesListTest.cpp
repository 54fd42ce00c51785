#include "ProjectModel/ProjectConfig.h"
#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/PageSources.h"
#include "SiteStructure/SitePages.h"
#include "SiteStructure/SiteRoutes.h"
#include "Support/GitTestTools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::writeFile;

namespace {

using State = SitePage::BuildState;

const QString trial = QStringLiteral(RAVELSUND_FIXTURES_DIR "/TrialBuild");

SiteRoutes routesOf(const QString &site)
{
    return SiteRoutes(site, ProjectConfig(), {}, AstroSettings());
}

SitePages::EntryPage entry(const QString &url, const QString &path, const QString &title, bool draft = false)
{
    return {url, "blog", path, title, draft};
}

BuiltSite::Page built(const QString &url, std::optional<QString> title = std::nullopt, bool flat = false,
                      std::optional<QString> source = std::nullopt)
{
    return {url, std::move(title), flat, std::move(source)};
}

const SitePage *find(const std::vector<SitePage> &pages, const QString &url)
{
    for (const SitePage &page : pages)
        if (page.url == url)
            return &page;
    return nullptr;
}

} // namespace

TEST(SitePagesList, PagesOfATrialBuildWithTheirSources)
{
    const SiteRoutes routes = routesOf(trial + "/site");
    const std::vector<SitePages::EntryPage> entries{
        entry("/blog/first-post/", "src/content/blog/first-post.md", "Der erste Beobachtungsabend"),
        entry("/blog/second-post/", "src/content/blog/second-post.md", QString::fromUtf8("Nebel über dem Hügel")),
        entry("/blog/third-post/", "src/content/blog/third-post.md", "Entwurf", true),
    };

    // Without a build: page files and entries; the dynamic route is filled
    // by the entries.
    const auto before = SitePages::list(routes, entries, std::nullopt);
    const std::vector<SitePage> expectedBefore{
        {"/", std::nullopt, SitePage::File{"src/pages/index.astro"}, State::unknown},
        {"/about", std::nullopt, SitePage::File{"src/pages/about.astro"}, State::unknown},
        {"/blog/first-post", "Der erste Beobachtungsabend",
         SitePage::Entry{"blog", "src/content/blog/first-post.md", false}, State::unknown},
        {"/blog/second-post", QString::fromUtf8("Nebel über dem Hügel"),
         SitePage::Entry{"blog", "src/content/blog/second-post.md", false}, State::unknown},
        {"/blog/third-post", "Entwurf", SitePage::Entry{"blog", "src/content/blog/third-post.md", true},
         State::unknown},
    };
    EXPECT_EQ(before, expectedBefore);

    // After the build, with the sources found for its pages.
    std::vector<BuiltSite::Page> pages = BuiltSite::pages(trial + "/output");
    const auto sources = PageSources::match(BuiltSite::texts(trial + "/output"), trial + "/site", {"src"});
    for (BuiltSite::Page &page : pages)
        if (sources.count(page.url))
            page.source = sources.at(page.url);

    const auto after = SitePages::list(routes, entries, pages);
    QStringList urls;
    for (const SitePage &page : after)
        urls << page.url;
    EXPECT_EQ(urls, QStringList({"/", "/_x", "/about", "/blog", "/blog/first-post", "/blog/second-post",
                                 "/blog/third-post", "/impressum", "/laut", "/Page", "/team"}));
    EXPECT_EQ(*find(after, "/"), (SitePage{"/", QString::fromUtf8("Sternwarte &lt;Ravelsund&gt;"),
                                           SitePage::File{"src/pages/index.astro"}, State::built}));
    EXPECT_EQ(find(after, "/blog/first-post")->build, State::built);
    EXPECT_EQ(find(after, "/blog/second-post")->build, State::built);
    EXPECT_EQ(find(after, "/blog/third-post")->build, State::notBuilt);
    EXPECT_EQ(*find(after, "/impressum"),
              (SitePage{"/impressum", QString("Impressum\n und Kontakt"),
                        SitePage::Derived{"src/content/pages/impressum.yaml"}, State::built}));
    EXPECT_EQ(find(after, "/team")->kind, SitePage::Kind(SitePage::Derived{"src/data/team.json"}));
    EXPECT_EQ(*find(after, "/blog"), (SitePage{"/blog", QString("Blog"), SitePage::Built{}, State::built}));
}

TEST(SitePagesList, PageFilesEntriesAndBuiltPagesShareOneAddress)
{
    QTemporaryDir dir;
    writeFile(dir.path(), "src/pages/index.astro", "");
    writeFile(dir.path(), "src/pages/about.astro", "");
    writeFile(dir.path(), "src/pages/blog/[slug].astro", "");
    const SiteRoutes routes = routesOf(dir.path());

    const std::vector<SitePages::EntryPage> entries{
        entry("/about/", "src/content/blog/about.md", "Shadowed"),
        entry("/news/", "src/content/blog/a.md", ""),
        entry("/news", "src/content/blog/b.md", "Second"),
        entry("/feed.html", "src/content/blog/feed.md", "Feed"),
    };
    auto pages = SitePages::list(routes, entries, std::nullopt);
    ASSERT_NE(find(pages, "/about"), nullptr);
    EXPECT_EQ(find(pages, "/about")->kind, SitePage::Kind(SitePage::File{"src/pages/about.astro"}));
    EXPECT_EQ(
        *find(pages, "/news"),
        (SitePage{"/news", QString(""), SitePage::Entry{"blog", "src/content/blog/a.md", false}, State::unknown}));
    EXPECT_EQ(
        *find(pages, "/blog/[slug]"),
        (SitePage{"/blog/[slug]", std::nullopt, SitePage::Dynamic{"src/pages/blog/[slug].astro"}, State::unknown}));

    // An empty build: everything but the dynamic route was not built.
    pages = SitePages::list(routes, entries, std::vector<BuiltSite::Page>{});
    for (const SitePage &page : pages)
        EXPECT_EQ(page.build, page.url == "/blog/[slug]" ? State::unknown : State::notBuilt) << page.url.toStdString();

    // A built /blog/first fills the dynamic route; a flat /feed marks the
    // listed /feed.html; titles only fill pages without one.
    pages = SitePages::list(routes, entries,
                            std::vector<BuiltSite::Page>{built("/", "Start"), built("/news", "Built title"),
                                                         built("/feed", "Feed", true), built("/blog/first", "First"),
                                                         built("/blog/first", "Ignored duplicate")});
    EXPECT_EQ(find(pages, "/blog/[slug]"), nullptr);
    EXPECT_EQ(*find(pages, "/blog/first"),
              (SitePage{"/blog/first", QString("First"), SitePage::Built{}, State::built}));
    EXPECT_EQ(find(pages, "/feed"), nullptr);
    EXPECT_EQ(find(pages, "/feed.html")->build, State::built);
    EXPECT_EQ(find(pages, "/news")->title, QString(""));
    EXPECT_EQ(find(pages, "/")->title, QString("Start"));
    EXPECT_EQ(find(pages, "/about")->build, State::notBuilt);
}

TEST(SitePagesList, SortedLikeFileNames)
{
    QTemporaryDir dir;
    const SiteRoutes routes = routesOf(dir.path());
    const std::vector<SitePages::EntryPage> entries{entry("/page10", "a", "t"), entry("/Page1", "b", "t"),
                                                    entry("/page2", "c", "t"), entry("/apfel", "d", "t")};
    QStringList urls;
    for (const SitePage &page : SitePages::list(routes, entries, std::nullopt))
        urls << page.url;
    EXPECT_EQ(urls, QStringList({"/apfel", "/Page1", "/page2", "/page10"}));
}

// The project model read from the committed fixture site, as a site model
// reads it on opening.
#include "ProjectModel/ContentConfig.h"
#include "ProjectModel/ProjectConfig.h"
#include "SiteStructure/AstroSettings.h"

#include "Support/FixtureSites.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(FixtureSiteModel, CollectionsSettingsAndURLPatterns)
{
    const QString root = Testing::fixtureSitePath("blog");

    // The path comes back relative to the site's root, like the source folders below.
    EXPECT_EQ(ContentConfig::file(root), QStringLiteral("src/content.config.ts"));
    const auto sources = ContentConfig::load(root, {"blog", "authors"});
    CollectionSource blog(QStringLiteral("src/content/blog"), QStringList{"**/*.md"}, false);
    // Maps the entry's field to the collection it points to: "author" holds a reference into
    // "authors".
    blog.references = {{"author", "authors"}};
    blog.imageFields = std::set<QString>{"cover"};
    EXPECT_EQ(sources.at("blog"), blog);
    // A collection kept in one data file has a file loader in place of a folder with patterns.
    CollectionSource authors(CollectionSource::Loader::file("src/data/authors.json"));
    authors.imageFields = std::set<QString>{};
    EXPECT_EQ(sources.at("authors"), authors);
    EXPECT_TRUE(sources.at("blog").matches("2024-05-01-erster-beitrag/index.md"));
    EXPECT_TRUE(sources.at("blog").matches("hallo-welt.md"));
    EXPECT_FALSE(sources.at("blog").matches("2024-05-01-erster-beitrag/cover.png"));

    const AstroSettings settings = AstroSettings::load(root);
    EXPECT_EQ(settings.site, QUrl("https://blog.example.org"));
    EXPECT_EQ(settings.base, QString());
    EXPECT_EQ(settings.trailingSlash, AstroSettings::TrailingSlash::Ignore);
    EXPECT_FALSE(settings.i18n);

    const ProjectConfig file = ProjectConfig::load(root);
    // The loaded configuration is completed with what the site itself reveals. The URL of "blog"
    // counts as guessed, while "authors" gets none and is reported as such.
    const ProjectConfig::Effective effective = ProjectConfig::effective(file, root, {"blog", "authors"});
    EXPECT_EQ(effective.config.collections.at("blog").url, QStringLiteral("/blog/{id}/"));
    EXPECT_EQ(effective.guessed, std::set<QString>{"blog"});
    EXPECT_EQ(effective.withoutURL, QStringList{"authors"});
    EXPECT_TRUE(effective.config.extraUrls.isEmpty());

    // A collection without a route has no key in the map, so callers must look it up and not
    // assume an empty list.
    EXPECT_EQ(ProjectConfig::routeFiles(root, {"blog", "authors"}),
              (std::map<QString, QStringList>{{"blog", {"src/pages/blog/[...slug].astro", "src/pages/index.astro"}}}));
}

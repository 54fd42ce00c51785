#include "SiteStructure/SiteRoutes.h"
#include "ProjectModel/ProjectConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

using Target = SiteRoutes::Target;

const QString fixture = QStringLiteral(RAVELSUND_FIXTURES_DIR "/Sites/routes");

std::vector<SiteRoutes::Entry> fixtureEntries()
{
    return {
        {"blog", "de/erster-beitrag", {}},
        {"blog", "en/first-post", {}},
        {"blog", "ohne-sprache", {{"lang", "EN"}}},
        {"blog", "de/entwurf", {{"draft", true}}},
        {"blog", "de/kein-entwurf", {{"draft", "true"}}},
        {"news", "2024/sommerfest", {{"year", 2024}}},
        {"news", "a/gleich", {{"year", 2024}}},
        {"news", "b/gleich", {{"year", 2024.0}}},
        {"news", "ohne-jahr", {}},
        {"news", "halb", {{"year", 2024.5}}},
        {"team", "anna", {{"name", "anna"}}},
        {"team", "en/bob", {{"name", "Bob"}}},
        {"seiten", "impressum", {}},
        {"seiten", "kontakt", {}},
        {"seiten", "about", {}},
        {"seiten", "favicon.svg", {}},
        {"handbuch", "kapitel/eins", {}},
        {"tags", "t", {{"tag", JSONValue::Array{"a"}}}},
        {"kaputt", "k", {}},
        {"autoren", "max", {}},
        {"unbekannt", "y", {}},
    };
}

SiteRoutes fixtureRoutes()
{
    return SiteRoutes(fixture, ProjectConfig::load(fixture), fixtureEntries(), std::nullopt, {"handbuch"});
}

} // namespace

TEST(SiteRoutes, MapsPagesPublicFilesAndEntriesOfTheFixtureSite)
{
    const SiteRoutes routes = fixtureRoutes();

    const QHash<QString, Target> targets{
        {"/", Target::page()},
        {"/about", Target::page()},
        {"/blog", Target::page()},
        {"/en", Target::page()},
        {"/impressum", Target::page()},
        {"/kontakt", Target::page()},
        {"/team/anna", Target::page()},
        {"/manifest.json", Target::file()},
        {"/rss.xml", Target::file()},
        {"/.well-known/security.txt", Target::file()},
        {"/about/index.html", Target::file()},
        {"/favicon.svg", Target::file()},
        {"/blog/erster-beitrag", Target::entry("blog", "de/erster-beitrag", false)},
        {"/en/blog/first-post", Target::entry("blog", "en/first-post", false)},
        {"/en/blog/ohne-sprache", Target::entry("blog", "ohne-sprache", false)},
        {"/blog/entwurf", Target::entry("blog", "de/entwurf", true)},
        {"/blog/kein-entwurf", Target::entry("blog", "de/kein-entwurf", false)},
        {"/news/2024/sommerfest", Target::entry("news", "2024/sommerfest", false)},
        {"/news/2024/gleich", Target::entry("news", "a/gleich", false)},
        {"/news/2024.5/halb", Target::entry("news", "halb", false)},
        {"/team/Bob", Target::entry("team", "en/bob", false)},
    };
    EXPECT_EQ(routes.targets(), targets);

    const QHash<QString, QString> pageFiles{
        {"/", "src/pages/index.astro"},
        {"/about", "src/pages/about/index.astro"},
        {"/blog", "src/pages/blog/index.md"},
        {"/en", "src/pages/en/index.astro"},
        {"/impressum", "src/pages/impressum.astro"},
        {"/kontakt", "src/pages/kontakt.astro"},
        {"/manifest.json", "src/pages/manifest.json.astro"},
        {"/team/anna", "src/pages/team/anna.html"},
    };
    EXPECT_EQ(routes.pageFiles(), pageFiles);
    EXPECT_EQ(routes.dynamicRoutes(), QStringList({"/api/[id].json", "/blog/[slug]"}));
    EXPECT_EQ(routes.dynamicPageFiles(), (QHash<QString, QString>{{"/blog/[slug]", "src/pages/blog/[slug].astro"}}));
    EXPECT_EQ(routes.unresolved(), QStringList({"news/ohne-jahr", "tags/t", "kaputt/k"}));
    const QHash<QString, QString> shadowed{
        {"seiten/kontakt", "src/pages/kontakt.astro"},
        {"seiten/about", "src/pages/about/index.astro"},
        {"team/anna", "src/pages/team/anna.html"},
    };
    EXPECT_EQ(routes.shadowedEntries(), shadowed);
    EXPECT_EQ(routes.extraPatterns(), QStringList({"/suche/**", "/galerie/*.jpg", "/handbuch/**"}));
}

TEST(SiteRoutes, GivesEntryAddressesInTheWrittenForm)
{
    const SiteRoutes routes = fixtureRoutes(); // trailing slash "always"
    struct Case
    {
        const char *collection;
        const char *id;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {"blog", "de/erster-beitrag", "/blog/erster-beitrag/"},
        {"news", "b/gleich", "/news/2024/gleich/"}, // lost the address, still has it
        {"seiten", "about", "/about/"},             // shadowed, still has it
        {"seiten", "favicon.svg", "/favicon.svg"},  // a file is never given a slash
        {"news", "ohne-jahr", std::nullopt},
        {"handbuch", "kapitel/eins", std::nullopt}, // accepted by pattern only
        {"autoren", "max", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(routes.urlOfEntry(c.collection, c.id), c.url) << c.collection << "/" << c.id;

    // The address of any entry, given or not, without looking at the map.
    EXPECT_EQ(routes.url({"blog", "en/neu", {}}), QStringLiteral("/en/blog/neu/"));
    EXPECT_EQ(routes.url({"seiten", "favicon.svg", {}}), QStringLiteral("/favicon.svg/"));
    EXPECT_EQ(routes.url({"handbuch", "x", {}}), QStringLiteral("/handbuch/x/"));
    EXPECT_EQ(routes.url({"tags", "x", {}}), std::nullopt);
    EXPECT_EQ(routes.url({"autoren", "x", {}}), std::nullopt);

    EXPECT_EQ(routes.pageFile("/about/"), QStringLiteral("src/pages/about/index.astro"));
    EXPECT_EQ(routes.pageFile("/manifest.json"), QStringLiteral("src/pages/manifest.json.astro"));
    EXPECT_EQ(routes.pageFile("/favicon.svg"), std::nullopt);
}

TEST(SiteRoutes, KeysAndWrittenForms)
{
    const struct
    {
        const char *url;
        const char *key;
    } keys[] = {{"/docs///", "/docs"}, {"", "/"}, {"///", "/"}, {"/", "/"}, {"/A%20b/?x/", "/A%20b/?x"}};
    for (const auto &c : keys)
        EXPECT_EQ(SiteRoutes::key(c.url), QString::fromUtf8(c.key)) << c.url;

    const struct
    {
        AstroSettings::TrailingSlash policy;
        const char *blog;
    } policies[] = {{AstroSettings::TrailingSlash::Ignore, "/blog/"},
                    {AstroSettings::TrailingSlash::Always, "/blog/"},
                    {AstroSettings::TrailingSlash::Never, "/blog"}};
    for (const auto &c : policies) {
        AstroSettings settings;
        settings.trailingSlash = c.policy;
        const SiteRoutes routes(fixture, ProjectConfig(), {}, settings);
        EXPECT_EQ(routes.written("/blog"), QString::fromUtf8(c.blog));
        EXPECT_EQ(routes.written("/"), QStringLiteral("/"));
        EXPECT_EQ(routes.written("/rss.xml"), QStringLiteral("/rss.xml"));
    }
}

TEST(SiteRoutes, ExpandsPlaceholdersAndModifiers)
{
    QTemporaryDir site;
    SiteI18n i18n({SiteI18n::Locale("de"), SiteI18n::Locale("en")}, "de", false);
    struct Case
    {
        const char *pattern;
        SiteRoutes::Entry entry;
        std::optional<QString> url; // under the policy "never"
        bool prefixDefault = false;
    };
    const Case cases[] = {
        {"/a/{id|last}", {"c", "x/y/z", {}}, "/a/z"},
        {"/a/{|last}", {"c", "x", {{"last", "feld"}}}, "/a/feld"},
        {"/a/{id|}", {"c", "x", {}}, "/a/x"},
        {"/a/{|id|last}", {"c", "x/y", {}}, "/a/y"},
        {"/a/{id||last}", {"c", "x/y", {}}, std::nullopt},
        {"/{id|upper}", {"c", "x", {}}, std::nullopt},
        {"/{titel}", {"c", "x", {}}, std::nullopt},
        {"/{titel}", {"c", "x", {{"titel", ""}}}, std::nullopt},
        {"/{titel}", {"c", "x", {{"titel", true}}}, std::nullopt},
        {"/{titel}", {"c", "x", {{"titel", nullptr}}}, std::nullopt},
        {"/{jahr}/{id}", {"c", "x", {{"jahr", -3.25}}}, "/-3.25/x"},
        {"/{id}/{offen", {"c", "x", {}}, "/x/{offen"},
        {"/{id}", {"c", "", {}}, std::nullopt},
        {"/blog/{id|nolocale}", {"c", "en/first", {}}, "/en/blog/first"},
        {"/blog/{id|nolocale}", {"c", "de/erster", {}}, "/blog/erster"},
        {"/blog/{id|nolocale}", {"c", "de/erster", {}}, "/de/blog/erster", true},
        {"/blog/{id}", {"c", "post", {{"lang", "en"}}}, "/en/blog/post"},
        {"/", {"c", "de/start", {}}, "/"},
        {"/", {"c", "en/start", {}}, "/en"},
    };
    for (const Case &c : cases) {
        ProjectConfig config;
        config.collections["c"] = ProjectConfig::Collection{QString::fromUtf8(c.pattern), std::nullopt};
        config.i18n = i18n;
        config.i18n->prefixDefaultLocale = c.prefixDefault;
        AstroSettings settings;
        settings.trailingSlash = AstroSettings::TrailingSlash::Never;
        const SiteRoutes routes(site.path(), config, {c.entry}, settings);
        EXPECT_EQ(routes.url(c.entry), c.url) << c.pattern << " " << c.entry.id.toStdString();
        EXPECT_EQ(routes.urlOfEntry("c", c.entry.id), c.url) << c.pattern;
        if (!c.url) {
            EXPECT_EQ(routes.unresolved(), QStringList{"c/" + c.entry.id});
        }
        // What is kept of an entry to place it again places it alike and
        // holds nothing else.
        SiteRoutes::Entry crowded = c.entry;
        crowded.data["beschreibung"] = JSONValue("Ein /langer/ Text");
        crowded.data["draft"] = JSONValue(true);
        const SiteRoutes::Entry placed{"c", c.entry.id, routes.placing("c", crowded.data)};
        EXPECT_EQ(routes.url(placed), c.url) << c.pattern << " (placing)";
        EXPECT_FALSE(placed.data.contains("beschreibung")) << c.pattern;
        EXPECT_TRUE(placed.data.contains("draft")) << c.pattern;
    }
}

TEST(SiteRoutes, LanguageFlagOffLeavesAddressesUnprefixed)
{
    QTemporaryDir site;
    ProjectConfig config;
    config.collections["c"] = ProjectConfig::Collection{QStringLiteral("/x/{id|nolocale}"), false};
    config.i18n = SiteI18n({SiteI18n::Locale("de"), SiteI18n::Locale("en")}, "de", true);
    const SiteRoutes routes(site.path(), config, {}, AstroSettings());
    EXPECT_EQ(routes.url({"c", "en/a", {}}), QStringLiteral("/x/en/a/"));
}

TEST(SiteRoutes, ListingIgnoresLinksAndFoldersOutsideTheSite)
{
    QTemporaryDir outside;
    QTemporaryDir site;
    QDir(outside.path()).mkpath("pages");
    QFile page(outside.path() + "/pages/geheim.astro");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QDir(site.path()).mkpath("src/pages/echt");
    QFile own(site.path() + "/src/pages/echt/seite.astro");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    QFile::link(outside.path() + "/pages", site.path() + "/src/pages/verlinkt");
    QFile::link(outside.path() + "/pages", site.path() + "/public");
    QFile::link(own.fileName(), site.path() + "/src/pages/kopie.astro");

    const SiteRoutes routes(site.path(), ProjectConfig(), {}, AstroSettings());
    EXPECT_EQ(routes.targets(), (QHash<QString, Target>{{"/echt/seite", Target::page()}}));
}

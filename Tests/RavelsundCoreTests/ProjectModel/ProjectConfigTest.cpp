#include "ProjectModel/ProjectConfig.h"
#include "ProjectModel/JSONValue.h"

#include "SiteFolderFixture.h"
#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// The message of the load error for a file with these bytes, or "" when it loads.
QString loadMessage(const QByteArray &bytes)
{
    try {
        ProjectConfig::fromJsonBytes(bytes);
        return {};
    } catch (const ProjectConfig::LoadError &error) {
        return error.message();
    }
}

struct FaultCase
{
    const char *json;
    const char16_t *message; // exact, or a prefix when it ends in "…"
    friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << caseLabel(c.json); }
};

class ProjectConfigFaults : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(ProjectConfigFaults, GiveTheGermanMessageWithThePathOfTheFirstFault)
{
    const QString expected = QString::fromUtf16(GetParam().message);
    const QString message = loadMessage(GetParam().json);
    if (expected.endsWith(u'…'))
        EXPECT_TRUE(message.startsWith(expected.chopped(1))) << message.toStdString();
    else
        EXPECT_EQ(message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectConfigFaults,
    ::testing::Values(
        FaultCase{"", u".ravelsund.json ist kein gültiges JSON: …"},
        FaultCase{"{\"collections\": {", u".ravelsund.json ist kein gültiges JSON: …"},
        FaultCase{"{} {}", u".ravelsund.json ist kein gültiges JSON: …"},
        FaultCase{"{\"collections\": {\"blog\": {\"url\": 5}}}",
                  u".ravelsund.json: falscher Typ bei „collections.blog.url“"},
        FaultCase{"{\"collections\": {\"blog\": {\"i18n\": \"no\"}}}",
                  u".ravelsund.json: falscher Typ bei „collections.blog.i18n“"},
        FaultCase{"{\"collections\": []}", u".ravelsund.json: falscher Typ bei „collections“"},
        FaultCase{"{\"extraUrls\": \"/a\"}", u".ravelsund.json: falscher Typ bei „extraUrls“"},
        FaultCase{"{\"extraUrls\": [\"/a\", 3]}", u".ravelsund.json: falscher Typ bei „extraUrls.1“"},
        FaultCase{"[]", u".ravelsund.json: falscher Typ bei „“"},
        FaultCase{"\"text\"", u".ravelsund.json: falscher Typ bei „“"},
        FaultCase{"{\"media\": {\"exclude\": \"x\", \"importTo\": 1}}",
                  u".ravelsund.json: falscher Typ bei „media.exclude“"},
        FaultCase{"{\"media\": {\"importTo\": 1}}", u".ravelsund.json: falscher Typ bei „media.importTo“"},
        // the first fault in the order collections, extraUrls, i18n, media
        FaultCase{"{\"media\": 1, \"extraUrls\": 2}", u".ravelsund.json: falscher Typ bei „extraUrls“"},
        FaultCase{"{\"i18n\": {\"locales\": [\"de\"]}}", u".ravelsund.json: Wert fehlt bei „i18n.defaultLocale“"},
        FaultCase{"{\"i18n\": {\"defaultLocale\": \"de\"}}", u".ravelsund.json: Wert fehlt bei „i18n.locales“"},
        FaultCase{"{\"i18n\": {\"locales\": [{\"codes\": []}], \"defaultLocale\": \"de\"}}",
                  u".ravelsund.json: Wert fehlt bei „i18n.locales.0.path“"},
        FaultCase{"{\"i18n\": {\"locales\": [true], \"defaultLocale\": \"de\"}}",
                  u".ravelsund.json: falscher Typ bei „i18n.locales.0“"},
        FaultCase{"{\"i18n\": {\"locales\": [\"de\"], \"defaultLocale\": \"de\", \"prefixDefaultLocale\": \"ja\"}}",
                  u".ravelsund.json: falscher Typ bei „i18n.prefixDefaultLocale“"}));

} // namespace

TEST(ProjectConfig, ReadsEveryField)
{
    const ProjectConfig config = ProjectConfig::fromJsonBytes(R"({
      "collections": { "blog": { "url": "/blog/{id}/", "i18n": false }, "docs": { "url": null }, "x": {} },
      "extraUrls": ["/feed.xml", "/"],
      "i18n": { "locales": ["de", { "path": "english", "codes": ["en", "en-US"] }], "defaultLocale": "en-us",
                "prefixDefaultLocale": true },
      "media": { "exclude": ["public/og/**"], "importTo": "/public/uploads/" },
      "unknown": 42
    })");
    EXPECT_EQ(config.collections.at("blog"), (ProjectConfig::Collection{"/blog/{id}/", false}));
    EXPECT_EQ(config.collections.at("docs"), (ProjectConfig::Collection{std::nullopt, std::nullopt}));
    EXPECT_EQ(config.collections.size(), 3u);
    EXPECT_EQ(config.extraUrls, (QStringList{"/feed.xml", "/"}));
    ASSERT_TRUE(config.i18n);
    EXPECT_EQ(config.i18n->defaultLocale, QStringLiteral("english"));
    EXPECT_TRUE(config.i18n->prefixDefaultLocale);
    EXPECT_EQ(config.i18n->locales.at(0), SiteI18n::Locale("de"));
    EXPECT_EQ(config.i18n->locales.at(1).codes, (QStringList{"en", "en-US"}));
    EXPECT_EQ(config.media.exclude, QStringList{"public/og/**"});
    EXPECT_EQ(config.media.importFolder(), QStringLiteral("public/uploads"));
}

TEST(ProjectConfig, NullMeansAbsentAndAnEmptyObjectIsTheEmptyConfiguration)
{
    EXPECT_EQ(ProjectConfig::fromJsonBytes("{}"), ProjectConfig());
    EXPECT_EQ(ProjectConfig::fromJsonBytes(R"({"collections": null, "extraUrls": null, "i18n": null, "media": null})"),
              ProjectConfig());
}

TEST(ProjectConfig, LoadReadsTheSiteFileAndTreatsAMissingOneAsEmpty)
{
    SiteFolder site;
    EXPECT_EQ(ProjectConfig::load(site.root()), ProjectConfig());
    site.write(".ravelsund.json", R"({"extraUrls": ["/a"]})");
    EXPECT_EQ(ProjectConfig::load(site.root()).extraUrls, QStringList{"/a"});
    site.write(".ravelsund.json", "");
    EXPECT_THROW(ProjectConfig::load(site.root()), ProjectConfig::LoadError);

    SiteFolder folderInstead;
    folderInstead.mkdir(".ravelsund.json");
    EXPECT_EQ(ProjectConfig::load(folderInstead.root()), ProjectConfig());
}

TEST(ProjectConfig, LoadSaysWhyAFileThatIsThereIsNotUsed)
{
    // A link that leads out of the site is not read, and the user is told.
    SiteFolder site;
    SiteFolder elsewhere;
    elsewhere.write("settings.json", R"({"extraUrls": ["/secret"]})");
    ASSERT_TRUE(QFile::link(QDir(elsewhere.root()).filePath("settings.json"),
                            QDir(site.root()).filePath(".ravelsund.json")));
    try {
        ProjectConfig::load(site.root());
        ADD_FAILURE() << "no LoadError";
    } catch (const ProjectConfig::LoadError &error) {
        EXPECT_EQ(error.message(), u".ravelsund.json führt aus dem Ordner der Site hinaus und wird nicht gelesen");
    }

    // A link that leads nowhere is no file at all.
    SiteFolder dangling;
    ASSERT_TRUE(QFile::link(QDir(dangling.root()).filePath("gone.json"),
                            QDir(dangling.root()).filePath(".ravelsund.json")));
    EXPECT_EQ(ProjectConfig::load(dangling.root()), ProjectConfig());
}

TEST(ProjectConfig, JsonOfURLsHasTheFixedLayout)
{
    EXPECT_EQ(ProjectConfig::json({{"docs", "/docs/{id}/"}, {"blog", "/blog/{id}/"}}),
              QStringLiteral("{\n"
                             "  \"collections\": {\n"
                             "    \"blog\": { \"url\": \"/blog/{id}/\" },\n"
                             "    \"docs\": { \"url\": \"/docs/{id}/\" }\n"
                             "  }\n"
                             "}\n"));
    EXPECT_EQ(ProjectConfig::json({}), QStringLiteral("{\n  \"collections\": {\n\n  }\n}\n"));
}

TEST(ProjectConfig, JsonTextLeavesOutCollectionsWithoutURLAndIsAlwaysValidJSON)
{
    ProjectConfig config;
    config.collections["news"] = {std::nullopt, false};
    config.collections["say \"hi\""] = {QStringLiteral("/a\\b/\n{id}/"), std::nullopt};
    config.collections["lone"] = {QString(QChar(0xD800)), std::nullopt};
    config.extraUrls = {"/", "/x"};
    config.media.importTo = "public";
    const QString text = config.jsonText();
    EXPECT_FALSE(text.contains(u"news"));
    EXPECT_TRUE(text.contains(u"  },\n  \"extraUrls\": [\"/\", \"/x\"]\n}\n"));
    const JSONValue parsed = JSONValue::parse(text.toUtf8());
    EXPECT_EQ(*parsed.find("collections")->find("say \"hi\"")->find("url")->stringValue(),
              QStringLiteral("/a\\b/\n{id}/"));
    EXPECT_EQ(ProjectConfig::fromJsonBytes(text.toUtf8()).extraUrls, config.extraUrls);
}

TEST(ProjectConfig, Summary)
{
    ProjectConfig config;
    config.collections["docs"] = {QStringLiteral("/docs/{id}/"), std::nullopt};
    config.collections["blog"] = {QStringLiteral("/blog/{slug}/"), std::nullopt};
    config.collections["menu"] = {std::nullopt, true};
    EXPECT_EQ(config.summary(), QStringLiteral("blog → /blog/{slug}/, docs → /docs/{id}/"));
    config.extraUrls = {"/a", "/b"};
    EXPECT_EQ(config.summary(), QStringLiteral("blog → /blog/{slug}/, docs → /docs/{id}/ · /a, /b"));

    ProjectConfig onlyExtra;
    onlyExtra.extraUrls = {"/"};
    EXPECT_EQ(onlyExtra.summary(), QStringLiteral(" · /"));
}

TEST(ProjectConfig, ImportFolderStaysInsideTheSite)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {"/public/uploads/", "public/uploads"},
        {"src/assets", "src/assets"},
        {"entry", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"../outside", std::nullopt},
        {"media/../../x", std::nullopt},
        {"media/..", std::nullopt},
        {"a..b/c...", "a..b/c..."}, // dots inside a name do not climb
        {std::nullopt, std::nullopt},
    };
    for (const auto &[importTo, folder] : cases) {
        ProjectConfig::Media media;
        media.importTo = importTo;
        EXPECT_EQ(media.importFolder(), folder) << importTo.value_or("(absent)").toStdString();
    }
}

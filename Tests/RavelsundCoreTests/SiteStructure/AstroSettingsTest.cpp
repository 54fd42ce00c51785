#include "SiteStructure/AstroSettings.h"

#include "../ProjectModel/SiteFolderFixture.h"
#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

using TS = AstroSettings::TrailingSlash;

struct SettingsCase
{
    const char16_t *config;
    std::optional<QString> site;
    QString base;
    TS trailingSlash;
    // The text from defineConfig( on: the import lines before it are alike.
    friend void PrintTo(const SettingsCase &c, std::ostream *os)
    {
        const QStringView config(c.config);
        const qsizetype call = config.indexOf(u"defineConfig(");
        *os << caseLabel(call < 0 ? config : config.mid(call));
    }
};

class AstroSettingsParsing : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(AstroSettingsParsing, ReadsPlainStringEntries)
{
    const SettingsCase &c = GetParam();
    const AstroSettings settings = AstroSettings::parse(c.config);
    EXPECT_EQ(settings.site ? std::optional<QString>(settings.site->toString()) : std::nullopt, c.site);
    EXPECT_EQ(settings.base, c.base);
    EXPECT_EQ(settings.trailingSlash, c.trailingSlash);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AstroSettingsParsing,
    ::testing::Values(
        SettingsCase{u"import { defineConfig } from 'astro/config';\nexport default defineConfig({\n"
                     u"  site: 'https://example.org',\n  base: '/docs/',\n  trailingSlash: \"always\",\n"
                     u"  integrations: [mdx()],\n});",
                     "https://example.org", "/docs", TS::Always},
        SettingsCase{u"export default defineConfig({ base: '/' })", std::nullopt, "", TS::Ignore},
        SettingsCase{u"export default defineConfig({ base: 'blog/' })", std::nullopt, "/blog", TS::Ignore},
        SettingsCase{u"export default defineConfig({ base: '//' })", std::nullopt, "", TS::Ignore},
        SettingsCase{u"export default defineConfig({ trailingSlash: 'Always' })", std::nullopt, "", TS::Ignore},
        SettingsCase{u"export default defineConfig({ trailingSlash: `never` })", std::nullopt, "", TS::Never},
        SettingsCase{u"export default defineConfig({ site: process.env.SITE, base: BASE })", std::nullopt, "",
                     TS::Ignore},
        SettingsCase{u"export default defineConfig({ site: 'not a url' })", std::nullopt, "", TS::Ignore},
        SettingsCase{u"export default defineConfig({\n  // site: 'https://old.example',\n  /* base: '/x', */\n})",
                     std::nullopt, "", TS::Ignore},
        SettingsCase{u"export default defineConfig({ base: \"it's\" })", std::nullopt, "", TS::Ignore},
        SettingsCase{u"export default defineConfig({ base: '/a', base: '/b' })", std::nullopt, "/b", TS::Ignore},
        // nested objects are not read; a text without defineConfig is one object body
        SettingsCase{u"export default defineConfig({ vite: { base: '/nested' } })", std::nullopt, "", TS::Ignore},
        SettingsCase{u"base: '/loose', trailingSlash: 'never'", std::nullopt, "/loose", TS::Never}));

} // namespace

TEST(AstroSettings, ReadsTheI18nBlockAndALaterUnreadableOneClearsIt)
{
    const AstroSettings settings =
        AstroSettings::parse(u"export default defineConfig({ i18n: { locales: ['de', 'en'], defaultLocale: 'de' } })");
    ASSERT_TRUE(settings.i18n);
    EXPECT_EQ(settings.i18n->locales.size(), 2u);
    EXPECT_FALSE(
        AstroSettings::parse(u"defineConfig({ i18n: { locales: ['de'], defaultLocale: 'de' }, i18n: cfg })").i18n);
}

TEST(AstroSettings, LoadTakesTheFirstCandidateOnly)
{
    SiteFolder site;
    EXPECT_EQ(AstroSettings::load(site.root()), AstroSettings());
    site.write("astro.config.ts", "export default defineConfig({ base: '/ts' })");
    EXPECT_EQ(AstroSettings::load(site.root()).base, QStringLiteral("/ts"));
    site.write("astro.config.mjs", "export default defineConfig({ base: '/mjs' })");
    EXPECT_EQ(AstroSettings::load(site.root()).base, QStringLiteral("/mjs"));
    site.write("astro.config.mjs", QByteArray("export default defineConfig({ base: '/\xff' })"));
    EXPECT_EQ(AstroSettings::load(site.root()).base, QStringLiteral("/ts"));
}

TEST(AstroSettings, TrailingSlashRawValues)
{
    for (TS value : {TS::Always, TS::Never, TS::Ignore})
        EXPECT_EQ(trailingSlashFromString(toString(value)), value);
    EXPECT_EQ(trailingSlashFromString(u"Never"), std::nullopt);
}

/*
 * Checks how a site's language settings are read and then used. The parameterized cases feed the
 * source text of an Astro i18n block to the parser and compare the whole result, or expect none.
 * The other tests build the settings directly and look up locales, find the language of an entry,
 * and strip or add locale prefixes in paths. The last test reads the same settings from JSON,
 * where a wrong type raises an error instead of giving no value.
 */
#include "ProjectModel/SiteI18n.h"

#include "ProjectModel/JSONDecodingError.h"

#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

using Locale = SiteI18n::Locale;

// One source text with its expected result, where std::nullopt means that the block must not be
// read at all.
struct ParseCase
{
    const char16_t *block;
    std::optional<SiteI18n> expected;
    // GoogleTest finds this function by argument-dependent lookup and prints the case with it,
    // instead of falling back to the raw bytes of the struct.
    friend void PrintTo(const ParseCase &c, std::ostream *os) { *os << caseLabel(c.block); }
};

class SiteI18nParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(SiteI18nParsing, ReadsTheAstroBlock)
{
    EXPECT_EQ(SiteI18n::parse(GetParam().block), GetParam().expected)
        << QString::fromUtf16(GetParam().block).toStdString();
}

const SiteI18n deEn({Locale("de"), Locale("en")}, "de", false);

// The accepted cases fix some finer rules. The default locale is matched against codes regardless
// of case and replaced by the path: 'EN-us' fits the code 'en-US' and becomes "english". The
// number 42 among the codes is skipped, while a locale that is a bare identifier rejects the
// block. An unlisted default such as 'fr' is kept. Of a repeated key the last one counts, so
// prefixDefaultLocale ends up false, and a second, unreadable path discards the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteI18nParsing,
    ::testing::Values(
        ParseCase{u"{ locales: ['de', \"en\"], defaultLocale: 'de' }", deEn},
        ParseCase{u"\n{\n  defaultLocale: `de`,\n  locales: ['de', 'en',],\n  fallback: { en: 'de' },\n}\n", deEn},
        ParseCase{u"{ locales: ['de', { path: 'english', codes: ['en', 'en-US', 42] }], defaultLocale: 'EN-us',"
                  u" routing: { prefixDefaultLocale: true } }",
                  SiteI18n({Locale("de"), Locale("english", QStringList{"en", "en-US"})}, "english", true)},
        ParseCase{u"{ locales: [{ path: 'de', codes: [] }], defaultLocale: 'de' }",
                  SiteI18n({Locale("de")}, "de", false)},
        ParseCase{u"{ locales: ['de'], defaultLocale: 'fr' }", SiteI18n({Locale("de")}, "fr", false)},
        ParseCase{u"{ locales: ['de'], defaultLocale: 'de', routing: 'manual' }",
                  SiteI18n({Locale("de")}, "de", false)},
        ParseCase{u"{ locales: ['de'], defaultLocale: 'de', routing: { prefixDefaultLocale: true, "
                  u"prefixDefaultLocale: false } }",
                  SiteI18n({Locale("de")}, "de", false)},
        // shapes that read as nothing
        ParseCase{u"{ locales: [{ path: `de-${x}` }], defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: [{ path: de }], defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: [{ codes: ['de'] }], defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: [{ path: 'de', path: x }], defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: LOCALES, defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: [], defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: ['de'] }", std::nullopt},
        ParseCase{u"{ locales: ['de'], defaultLocale: DEFAULT }", std::nullopt},
        ParseCase{u"{ locales: ['de'] as const, defaultLocale: 'de' }", std::nullopt},
        ParseCase{u"{ locales: ['de'], defaultLocale: 'de' } satisfies I18n", std::nullopt},
        ParseCase{u"{ locales: [de], defaultLocale: 'de' }", std::nullopt}, ParseCase{u"{}", std::nullopt},
        ParseCase{u"i18nConfig", std::nullopt}));

} // namespace

TEST(SiteI18n, LookupsByPathAndCode)
{
    const SiteI18n i18n({Locale("de"), Locale("en", QStringList{"en-US"})}, "de", false);
    // "EN-us" matches the code "en-US" and gives the path of that locale. An unknown code comes
    // back unchanged, and a null string counts as no code.
    EXPECT_EQ(i18n.key(QStringLiteral("EN-us")), QStringLiteral("en"));
    EXPECT_EQ(i18n.key(QStringLiteral("fr")), QStringLiteral("fr"));
    EXPECT_EQ(i18n.key(QString()), std::nullopt);
    EXPECT_EQ(i18n.key(std::nullopt), std::nullopt);
    EXPECT_TRUE(i18n.isLocale(u"DE"));
    // a code that no locale lists names none
    EXPECT_FALSE(i18n.isLocale(u"en-GB"));
}

TEST(SiteI18n, LanguageOfAnEntry)
{
    const SiteI18n i18n({Locale("de"), Locale("en")}, "de", false);
    const JSONValue::Object english{{"lang", JSONValue("EN")}};
    // A locale at the start of the entry's path wins over the data, so "en" beats the "de" given
    // there.
    EXPECT_EQ(i18n.language("en/post", {{"lang", JSONValue("de")}}, "lang"), QStringLiteral("en"));
    // Leading slashes are skipped before the first part is taken.
    EXPECT_EQ(i18n.language("//en/post", {}, "lang"), QStringLiteral("en"));
    EXPECT_EQ(i18n.language("en", english, "lang"), QStringLiteral("en")); // one part only: from the data
    EXPECT_EQ(i18n.language("post", english, "lang"), QStringLiteral("en"));
    // A language that no locale lists is kept in its own spelling, while a listed one such as "EN"
    // becomes the locale's path "en".
    EXPECT_EQ(i18n.language("post", {{"lang", JSONValue("FR")}}, "lang"), QStringLiteral("FR"));
    // An empty string and a number both count as no language, which leaves the default locale.
    EXPECT_EQ(i18n.language("post", {{"lang", JSONValue("")}}, "lang"), QStringLiteral("de"));
    EXPECT_EQ(i18n.language("post", {{"lang", JSONValue(3)}}, "lang"), QStringLiteral("de"));
    // The trailing slash adds no second part, so "en" is not taken as a locale here, and without
    // data the default applies.
    EXPECT_EQ(i18n.language("en/", {}, "lang"), QStringLiteral("de"));
    EXPECT_EQ(i18n.language("post", {}, "lang"), QStringLiteral("de"));
}

TEST(SiteI18n, StrippingLocaleAndPrefix)
{
    SiteI18n i18n({Locale("de"), Locale("en")}, "de", false);
    EXPECT_EQ(i18n.strippingLocale("/de/blog"), QStringLiteral("blog"));
    // Only one slash goes with the locale, so the second one stays in the result.
    EXPECT_EQ(i18n.strippingLocale("de//blog"), QStringLiteral("/blog"));
    // The locale is stripped only when something follows it; "de" and "de/" stay whole.
    EXPECT_EQ(i18n.strippingLocale("de"), QStringLiteral("de"));
    EXPECT_EQ(i18n.strippingLocale("de/"), QStringLiteral("de/"));
    EXPECT_EQ(i18n.strippingLocale("fr/blog"), QStringLiteral("fr/blog"));

    EXPECT_EQ(i18n.prefix("de"), QString());
    EXPECT_EQ(i18n.prefix("en"), QStringLiteral("/en"));
    // The comparison with the default is case-sensitive here, unlike in the lookups, so "DE" gets
    // a prefix although "de" does not.
    EXPECT_EQ(i18n.prefix("DE"), QStringLiteral("/DE"));
    i18n.prefixDefaultLocale = true;
    EXPECT_EQ(i18n.prefix("de"), QStringLiteral("/de"));
}

TEST(SiteI18n, FromJson)
{
    // "DE" is resolved to the listed path "de", null codes read as if the key were absent, the
    // unknown key "extra" is ignored, and the missing prefix flag becomes false.
    const SiteI18n read = SiteI18n::fromJson(JSONValue::parse(R"({
        "locales": ["de", {"path": "en", "codes": []}, {"path": "fr", "codes": null}],
        "defaultLocale": "DE", "extra": 1})"));
    EXPECT_EQ(read, SiteI18n({Locale("de"), Locale("en", QStringList{}), Locale("fr")}, "de", false));
    // An empty codes list stays empty: the locale is then named by its path only.
    EXPECT_TRUE(read.locales[1].codes.isEmpty());
    EXPECT_TRUE(read.isLocale(u"en"));

    try {
        SiteI18n::fromJson(JSONValue::parse(R"({"locales": "de", "defaultLocale": "de"})"));
        FAIL();
    } catch (const JSONDecodingError &error) {
        EXPECT_EQ(error.kind(), JSONDecodingError::Kind::TypeMismatch);
        // The error path starts at "i18n" although the parsed object has no such key, because the
        // reader adds that prefix itself.
        EXPECT_EQ(error.path(), QStringLiteral("i18n.locales"));
    }
}

#include "SiteStructure/SiteLanguage.h"

#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

using HtmlLang = SiteLanguage::HtmlLang;

TEST(SiteLanguage, TheHtmlElementNamesATagOrTheValueItReads)
{
    const struct
    {
        const char *text;
        std::optional<HtmlLang> expected;
    } cases[] = {
        {"<html lang=\"en\">", HtmlLang{"en", ""}},
        {"<!doctype html>\n<HTML class='x' lang='de-CH'>", HtmlLang{"de-CH", ""}},
        {"<html\n  lang={SITE.lang}\n  class=\"no-js\"\n>", HtmlLang{std::nullopt, "lang"}},
        {"<html lang={SITE.lang ?? \"en\"}>", HtmlLang{"en", "lang"}},
        {"<html lang={lang}>", HtmlLang{std::nullopt, "lang"}},
        {"<html lang={Astro.currentLocale}>", HtmlLang{std::nullopt, "currentLocale"}},
        {"<html lang={props.map((p) => p.x).join('')}>", HtmlLang{std::nullopt, ""}},
        // A ">" inside an attribute does not end the element.
        {"<html data-x=\"a>b\" lang=\"fr\">", HtmlLang{"fr", ""}},
        {"<html lang=\"\">", HtmlLang{std::nullopt, ""}},
        {"<html lang=\"not a tag\">", HtmlLang{std::nullopt, ""}},
        {"<html>", std::nullopt},
        {"<htmlx lang=\"en\">", std::nullopt},
        {"<div lang=\"en\">", std::nullopt},
        {"<html lang=\"en\"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLanguage::htmlLang(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SiteLanguage, AssignmentsInModulesAndDefaultsInDestructuring)
{
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"export const SITE = { title: 'x', lang: 'en-GB' };", "en-GB"},
        {"{ \"lang\": \"nl\" }", "nl"},
        {"const { lang = \"en\" } = Astro.props;", "en"},
        {"export const language = `fr`;", "fr"},
        {"const SITE = { slang: 'en', blang: 'de' };", ""},
        {"const x = { lang: SITE.lang };", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLanguage::assigned(QString::fromUtf8(c.text), {"lang", "language"}).value_or(QString()),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(SiteLanguage, LayoutsThenComponentsAndPagesThenTheConfiguration)
{
    // The English fixture's layout reads SITE.lang from src/config.ts.
    EXPECT_EQ(SiteLanguage::find(Testing::fixtureSitePath("english")), "en-US");
    // The blog fixture declares it on its pages.
    EXPECT_EQ(SiteLanguage::find(Testing::fixtureSitePath("blog")), "de");

    QTemporaryDir dir;
    const QString root = dir.path();
    EXPECT_FALSE(SiteLanguage::find(root)) << "a site that says nothing";
    writeText(root + "/src/consts.ts", "export const SITE_TITLE = 'x';\nexport const locale = 'es';\n");
    EXPECT_EQ(SiteLanguage::find(root), "es") << "the configuration alone";
    writeText(root + "/src/pages/index.astro", "<html lang=\"it\"><body/></html>");
    EXPECT_EQ(SiteLanguage::find(root), "it") << "a page before the configuration";
    writeText(root + "/src/layouts/Base.astro", "---\nconst { lang = 'pt-BR' } = Astro.props;\n---\n<html lang={lang}>");
    EXPECT_EQ(SiteLanguage::find(root), "pt-BR") << "a layout before the pages, with its own default";

    // A configuration module that leads out of the site is not read.
    QTemporaryDir outside;
    writeText(outside.filePath("config.ts"), "export const SITE = { lang: 'fi' };");
    QFile::remove(root + "/src/consts.ts");
    QDir(root).removeRecursively();
    QDir().mkpath(root + "/src/layouts");
    writeText(root + "/src/layouts/Base.astro", "<html lang={SITE.lang}>");
    ASSERT_TRUE(QFile::link(outside.filePath("config.ts"), root + "/src/config.ts"));
    EXPECT_FALSE(SiteLanguage::find(root));
}

} // namespace

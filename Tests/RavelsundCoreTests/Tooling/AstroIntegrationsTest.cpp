/*
 * Follows typed integration names through splitting and checking to the shell command that adds
 * them, and through candidate packages to whether a site has them installed or configured. Most
 * cases work on plain strings. The command test also needs /bin/zsh to see how the line is split
 * into words, and the last test builds a small site in a temporary directory, adding files step by
 * step, so its order matters.
 */
#include "Support/CaseLabel.h"
#include "Tooling/AstroIntegrations.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Presence = AstroIntegrations::Presence;

namespace {

void write(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + u'/' + relative;
    // Creates missing parent folders, so nested paths such as those under node_modules need no
    // preparation.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open ends only this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct NamesCase
{
    // UTF-16 text lets the table hold the Unicode line and paragraph separators directly.
    const char16_t *text;
    std::optional<QStringList> expected;
};

class AstroIntegrationNames : public testing::TestWithParam<NamesCase>
{};

TEST_P(AstroIntegrationNames, splitsAndChecksTypedText)
{
    EXPECT_EQ(AstroIntegrations::names(QString::fromUtf16(GetParam().text)), GetParam().expected);
}

const QStringList three{"mdx", "sitemap", "react"};

// Commas, spaces and line breaks, including U+2028, separate names, but a tab does not. A repeated
// name is kept once, so "mdx mdx sitemap" gives two names. One invalid name rejects the whole
// text, as "mdx Mdx" shows, and text with nothing but separators gives no value rather than an
// empty list. The row's index serves as the test name because gtest allows only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Table, AstroIntegrationNames,
    testing::Values(NamesCase{u"mdx, sitemap, react", three}, NamesCase{u"mdx  sitemap react ", three},
                    NamesCase{u"mdx\nsitemap\r\nreact\u2028", three}, NamesCase{u"mdx mdx sitemap", QStringList{"mdx", "sitemap"}},
                    NamesCase{u"mdx Mdx", std::nullopt}, NamesCase{u"", std::nullopt},
                    NamesCase{u" , ,, ", std::nullopt}, NamesCase{u"\n\r\n\u2029", std::nullopt},
                    NamesCase{u"mdx\tsitemap", std::nullopt},
                    NamesCase{u"@astrojs/react react@^18.2.0", QStringList{"@astrojs/react", "react@^18.2.0"}},
                    NamesCase{u"mdx 'x'", std::nullopt}),
    [](const testing::TestParamInfo<NamesCase> &info) { return std::to_string(info.index); });

TEST(AstroIntegrations, packageNameRule)
{
    for (const char *valid : {"@astrojs/react", "react@^18.2.0", "@astrojs/tailwind@5", "partytown", "a.b_c~d-e"})
        EXPECT_TRUE(AstroIntegrations::isPackageName(QString::fromUtf8(valid))) << valid;
    // Besides shell characters, this covers paths, other package sources, a scope without a name,
    // and a leading dash that a command would read as an option.
    for (const char *invalid : {"React", "@astrojs", "./local", "npm:foo", "a/b", "-rf", "", "a b", "'x'", "x;id",
                                "$(id)", "@scope/", "x@>=1.2 <2"})
        EXPECT_FALSE(AstroIntegrations::isPackageName(QString::fromUtf8(invalid))) << invalid;
    // The longest accepted name has 214 characters, which is npm's own limit.
    EXPECT_TRUE(AstroIntegrations::isPackageName(QString(214, u'a')));
    EXPECT_FALSE(AstroIntegrations::isPackageName(QString(215, u'a')));
}

// The command names only what passed the rule, each name as one quoted shell
// word; anything else gives no command at all.
TEST(AstroIntegrations, commandQuotesAndRefuses)
{
    EXPECT_EQ(AstroIntegrations::command({"mdx", "@astrojs/react"}),
              QStringLiteral("npx --no-install astro add 'mdx' '@astrojs/react' --yes"));
    EXPECT_EQ(AstroIntegrations::command({}), std::nullopt);
    // The quote in the second name would close the quoted word; the valid "mdx" beside it does not
    // save the command.
    EXPECT_EQ(AstroIntegrations::command({"mdx", "x'; touch pwned; '"}), std::nullopt);
    EXPECT_EQ(AstroIntegrations::command({"--help"}), std::nullopt);
    EXPECT_EQ(AstroIntegrations::command({"mdx$(id)"}), std::nullopt);

    // The shell hands astro exactly the names.
    const QString line = *AstroIntegrations::command({"react@^18.2.0", "@astrojs/tailwind@5"});
    QProcess shell;
    // Replacing the astro call with printf prints each argument on its own line and installs
    // nothing. The trailing --yes stays in the line and so appears as the third argument.
    shell.start("/bin/zsh", {"-c", QString(line).replace("npx --no-install astro add", "printf '%s\\n'")});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.readAllStandardOutput(), "react@^18.2.0\n@astrojs/tailwind@5\n--yes\n");
}

TEST(AstroIntegrations, candidates)
{
    // The version is dropped before the lookup, so "tailwind@3" and "tailwindcss" give the same
    // pair. A scoped name stands for itself, and known short names such as "solid" map to their
    // package. Other names yield three guesses: the @astrojs scope, the astro- prefix and the bare
    // name. The lookup is case-sensitive, so "Solid" falls through to the guesses.
    EXPECT_EQ(AstroIntegrations::candidates("tailwind@3"), (QStringList{"@tailwindcss/vite", "@astrojs/tailwind"}));
    EXPECT_EQ(AstroIntegrations::candidates("tailwindcss"), (QStringList{"@tailwindcss/vite", "@astrojs/tailwind"}));
    EXPECT_EQ(AstroIntegrations::candidates("@astrojs/react@4"), QStringList{"@astrojs/react"});
    EXPECT_EQ(AstroIntegrations::candidates("solid"), QStringList{"@astrojs/solid-js"});
    EXPECT_EQ(AstroIntegrations::candidates("partytown"),
              (QStringList{"@astrojs/partytown", "astro-partytown", "partytown"}));
    EXPECT_EQ(AstroIntegrations::candidates("Solid"), (QStringList{"@astrojs/Solid", "astro-Solid", "Solid"}));
    EXPECT_EQ(AstroIntegrations::candidates("react@^18"), (QStringList{"@astrojs/react", "astro-react", "react"}));
    ASSERT_EQ(AstroIntegrations::suggestions().size(), 12u);
    EXPECT_EQ(AstroIntegrations::suggestions().front().name, QStringLiteral("mdx"));
    EXPECT_EQ(AstroIntegrations::suggestions().back().summary, QStringLiteral("Adapter für Cloudflare"));
}

TEST(AstroIntegrations, presenceFromDeclaredPackagesAndQuotedNames)
{
    const std::set<QString> both{"@tailwindcss/vite", "@astrojs/tailwind"};
    // The first declared candidate decides. That is @tailwindcss/vite, which the configuration
    // does not name, so the result is installed only, although the second candidate is both
    // declared and imported.
    EXPECT_EQ(AstroIntegrations::presence("tailwind", both, "import t from '@astrojs/tailwind';"),
              Presence::installedOnly("@tailwindcss/vite"));
    EXPECT_EQ(AstroIntegrations::presence("mdx", {"@astrojs/mdx"}, "x(`@astrojs/mdx`)"),
              Presence::configured("@astrojs/mdx"));
    // The check looks for the quoted name in the text without parsing it, so a mention in a
    // comment counts as configured.
    EXPECT_EQ(AstroIntegrations::presence("mdx", {"@astrojs/mdx"}, "// \"@astrojs/mdx\""),
              Presence::configured("@astrojs/mdx"));
    // A package that is not declared is missing even when the configuration names it.
    EXPECT_EQ(AstroIntegrations::presence("mdx", {}, "'@astrojs/mdx'"), Presence::missing());
}

TEST(AstroIntegrations, presenceInASite)
{
    QTemporaryDir site;
    // One package sits in each dependency section, as both sections count as declared.
    write(site.path(), "package.json",
          R"({"dependencies": {"@astrojs/mdx": "^4"}, "devDependencies": {"@astrojs/sitemap": "^3"}})");
    // No configuration file: declared packages are installed only.
    EXPECT_EQ(AstroIntegrations::presence({"mdx", "sitemap"}, site.path()),
              (std::map<QString, Presence>{{"mdx", Presence::installedOnly("@astrojs/mdx")},
                                           {"sitemap", Presence::installedOnly("@astrojs/sitemap")}}));

    write(site.path(), "astro.config.mjs", "import mdx from '@astrojs/mdx';\nexport default {};\n");
    // Each configuration file names a different package, so both results turn to configured only
    // if both files are read.
    write(site.path(), "astro.config.ts", "import sitemap from \"@astrojs/sitemap\";\n");
    // A folder in node_modules does not make a package present; without a declaration in
    // package.json, react stays missing.
    write(site.path(), "node_modules/@astrojs/react/package.json", "{}");
    EXPECT_EQ(AstroIntegrations::presence({"mdx", "sitemap", "react"}, site.path()),
              (std::map<QString, Presence>{{"mdx", Presence::configured("@astrojs/mdx")},
                                           {"sitemap", Presence::configured("@astrojs/sitemap")},
                                           {"react", Presence::missing()}}));

    // Only files that exist are listed, in a fixed order: tsconfig.json is absent from the first
    // result and comes last once it is written.
    write(site.path(), "package-lock.json", "{}");
    EXPECT_EQ(AstroIntegrations::touchedFiles(site.path()),
              (QStringList{"astro.config.mjs", "astro.config.ts", "package.json", "package-lock.json"}));
    write(site.path(), "tsconfig.json", "{}");
    EXPECT_EQ(AstroIntegrations::touchedFiles(site.path()).last(), QStringLiteral("tsconfig.json"));
}

} // namespace

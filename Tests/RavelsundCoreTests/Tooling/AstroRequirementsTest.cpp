#include "Support/FixtureSites.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/SchemaGitignore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(AstroRequirements, readsTheFixtureSite)
{
    const QString blog = Testing::fixtureSitePath("blog");
    EXPECT_TRUE(AstroRequirements::declaredAstro(blog).has_value());
    const auto astro = AstroRequirements::installed(blog);
    ASSERT_TRUE(astro.has_value());
    EXPECT_EQ(astro->version, QStringLiteral("5.18.2"));
    ASSERT_TRUE(astro->nodeRange.has_value());
    EXPECT_GT(AstroRequirements::schemaCount(blog), 0);
}

TEST(AstroRequirements, installedAstroWithoutEnginesOrWithoutFile)
{
    QTemporaryDir site;
    EXPECT_EQ(AstroRequirements::installed(site.path()), std::nullopt);
    EXPECT_EQ(AstroRequirements::declaredAstro(site.path()), std::nullopt);

    write(site.filePath("package.json"), R"({"dependencies": {"astro": "^5.1.0"}})");
    write(site.filePath("node_modules/astro/package.json"), R"({"version": "5.1.0"})");
    EXPECT_EQ(AstroRequirements::declaredAstro(site.path()), QStringLiteral("^5.1.0"));
    EXPECT_EQ(AstroRequirements::installed(site.path()),
              (AstroRequirements::Installed{QStringLiteral("5.1.0"), std::nullopt}));

    write(site.filePath("node_modules/astro/package.json"), R"({"version": 5, "engines": {"node": ">=18"}})");
    EXPECT_EQ(AstroRequirements::installed(site.path()),
              (AstroRequirements::Installed{std::nullopt, QStringLiteral(">=18")}));
    write(site.filePath("node_modules/astro/package.json"), R"(["not", "an", "object"])");
    EXPECT_EQ(AstroRequirements::installed(site.path()), std::nullopt);

    write(site.filePath(".astro/collections/blog.schema.json"), "{}");
    write(site.filePath(".astro/collections/docs.schema.json"), "{}");
    write(site.filePath(".astro/collections/nested/x.schema.json"), "{}");
    write(site.filePath(".astro/collections/notes.json"), "{}");
    EXPECT_EQ(AstroRequirements::schemaCount(site.path()), 2);
}

// Lines end at line feeds: a carriage return belongs to its line, so ".astro"
// followed by one is not the hiding line, and other lines keep their ends.
TEST(SchemaGitignore, carriageReturnsStayWithTheirLines)
{
    const QString header =
        QStringLiteral("# Erzeugtes von Astro nicht ins Repository – außer den Schemas, die Ravelsund braucht");
    EXPECT_EQ(SchemaGitignore::keepSchemas("node_modules\n.astro\ndist\n"),
              "node_modules\n" + header + "\n.astro/*\n!.astro/collections/\ndist\n");
    EXPECT_EQ(SchemaGitignore::keepSchemas("node_modules\r\n.astro\r\ndist\r\n"), std::nullopt);
    EXPECT_EQ(SchemaGitignore::keepSchemas("dist\r\n\u00A0.astro\ncache\r\n"),
              "dist\r\n" + header + "\n.astro/*\n!.astro/collections/\ncache\r\n");
}

// Astro's launcher in the layouts the managers leave: npm and Yarn put the
// package itself in node_modules, pnpm a link into node_modules/.pnpm. Only a
// file inside the package counts.
TEST(AstroRequirements, theLauncherInEveryLayout)
{
    struct Case
    {
        const char *name;
        bool linked; // pnpm's layout
        QByteArray bin;
        const char *file; // written inside the package; none: nothing
        const char *expected; // inside the package; none: no launcher
    } cases[] = {
        {"npm", false, R"({"astro":"astro.js"})", "astro.js", "astro.js"},
        {"pnpm", true, R"({"astro":"./astro.js"})", "astro.js", "astro.js"},
        {"one text", false, R"("bin/cli.mjs")", "bin/cli.mjs", "bin/cli.mjs"},
        {"other names only", false, R"({"create":"create.js"})", "create.js", nullptr},
        {"outside the package", false, R"({"astro":"../evil.js"})", nullptr, nullptr},
        {"absolute", false, R"({"astro":"/bin/sh"})", nullptr, nullptr},
        {"file missing", false, R"({"astro":"astro.js"})", nullptr, nullptr},
        {"no bin", false, "null", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir site;
        const QString package = c.linked ? site.filePath("node_modules/.pnpm/astro@5.18.2/node_modules/astro")
                                         : site.filePath("node_modules/astro");
        write(package + "/package.json", R"({"name":"astro","version":"5.18.2","bin":)" + c.bin + "}");
        write(site.filePath("node_modules/evil.js"), "");
        if (c.file)
            write(package + "/" + c.file, "#!/usr/bin/env node\n");
        if (c.linked)
            ASSERT_TRUE(QFile::link(".pnpm/astro@5.18.2/node_modules/astro", site.filePath("node_modules/astro")));
        const std::optional<QString> launcher = AstroRequirements::launcher(site.path());
        if (c.expected)
            EXPECT_EQ(launcher, QFileInfo(package + "/" + c.expected).canonicalFilePath());
        else
            EXPECT_EQ(launcher, std::nullopt) << launcher->toStdString();
    }
    QTemporaryDir empty;
    EXPECT_EQ(AstroRequirements::launcher(empty.path()), std::nullopt);
}

// The Astro version each manager's lockfile resolved, before node_modules
// exists.
TEST(AstroRequirements, theLockedAstroOfEachLockfile)
{
    struct Case
    {
        const char *name;
        const char *file;
        QByteArray text;
        std::optional<QString> expected;
    } cases[] = {
        {"npm v3", "package-lock.json",
         R"({"lockfileVersion":3,"packages":{"":{"dependencies":{"astro":"^7.0.0"}},"node_modules/astro":{"version":"7.0.4"}}})",
         "7.0.4"},
        {"npm v1", "package-lock.json", R"({"lockfileVersion":1,"dependencies":{"astro":{"version":"5.1.0"}}})", "5.1.0"},
        {"shrinkwrap", "npm-shrinkwrap.json", R"({"packages":{"node_modules/astro":{"version":"6.0.0-beta.2"}}})",
         "6.0.0-beta.2"},
        {"npm without Astro", "package-lock.json", R"({"packages":{"node_modules/ms":{"version":"2.1.3"}}})", {}},
        {"pnpm 9", "pnpm-lock.yaml",
         "lockfileVersion: '9.0'\n\nimporters:\n\n  .:\n    dependencies:\n      '@astrojs/starlight':\n"
         "        specifier: ^0.30.0\n        version: 0.30.0(astro@7.0.4)\n      astro:\n        specifier: ^7.0.0\n"
         "        version: 7.0.4(rollup@4.71.1)(typescript@5.9.3)\n\npackages:\n\n  astro@7.0.4:\n"
         "    resolution: {integrity: sha512-x}\n",
         "7.0.4"},
        {"pnpm 5", "pnpm-lock.yaml",
         "lockfileVersion: 5.4\n\nspecifiers:\n  astro: ^4.0.0\n\ndependencies:\n  astro: 4.16.1_typescript@5.4.0\n",
         "4.16.1"},
        {"pnpm 6", "pnpm-lock.yaml",
         "lockfileVersion: '6.0'\n\ndependencies:\n  astro:\n    specifier: ^4.0.0\n    version: 4.16.1\n", "4.16.1"},
        {"pnpm only in packages", "pnpm-lock.yaml", "lockfileVersion: '9.0'\n\npackages:\n\n  astro@7.0.4:\n    version: 7.0.4\n",
         {}},
        {"yarn 1", "yarn.lock",
         "# yarn lockfile v1\n\n\"@astrojs/mdx@^4.0.0\":\n  version \"4.0.1\"\n\nastro@^5.0.0, astro@^5.1.0:\n"
         "  version \"5.18.2\"\n  resolved \"https://example.invalid/astro.tgz\"\n",
         "5.18.2"},
        {"yarn berry", "yarn.lock",
         "__metadata:\n  version: 8\n\n\"astro@npm:^7.0.0\":\n  version: 7.0.4\n  resolution: \"astro@npm:7.0.4\"\n",
         "7.0.4"},
        {"link", "package-lock.json", R"({"packages":{"node_modules/astro":{"version":"file:../astro"}}})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir site;
        write(site.filePath(c.file), c.text);
        EXPECT_EQ(AstroRequirements::lockedAstro(site.path()), c.expected);
    }
    QTemporaryDir none;
    EXPECT_EQ(AstroRequirements::lockedAstro(none.path()), std::nullopt);
}

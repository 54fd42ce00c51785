#include "Setup/SiteFolderCheck.h"
#include "Tooling/ComponentLibrary.h"
#include "Support/FixtureSites.h"
#include "Support/GitTestTools.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/SchemaGitignore.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::git;
using Ravelsund::Testing::writeFile;

namespace {

// An Astro site with a content configuration, two schemas, dependencies,
// its settings file and a .gitignore that hides ".astro" (indented).
void writeAstroSite(const QString &folder)
{
    writeFile(folder, "package.json", R"({"dependencies": {"astro": "^5.18.2"}})");
    writeFile(folder, "astro.config.mjs", "export default {};\n");
    writeFile(folder, "src/content.config.ts", "export const collections = {};\n");
    writeFile(folder, ".astro/collections/blog.schema.json", "{}");
    writeFile(folder, ".astro/collections/team.schema.json", "{}");
    writeFile(folder, ".astro/collections/notes.txt", "");
    writeFile(folder, ".astro/collections/blog.schema.json.bak", "");
    writeFile(folder, "node_modules/astro/package.json", "{}");
    writeFile(folder, ".ravelsund.json", "{}");
    writeFile(folder, ".gitignore", "node_modules/\n   .astro  \ndist/\n");
}

} // namespace

TEST(SiteFolderCheck, AnAstroSiteWithoutGit)
{
    QTemporaryDir dir;
    writeAstroSite(dir.path());
    SiteFolderCheck expected;
    expected.isAstro = true;
    expected.schemaCount = 2;
    expected.hasDependencies = true;
    expected.gitignoreHidesSchemas = true;
    expected.hasProjectConfig = true;
    expected.hasContentConfig = true;
    const auto check = SiteFolderCheck::run(dir.path());
    EXPECT_EQ(check, expected);
    EXPECT_TRUE(check.canOpen());
}

TEST(SiteFolderCheck, TheFixtureBlogSiteAndAFreshCopyWithoutSchemas)
{
    // The fixture keeps its schemas in the repository (".astro/*" with
    // "!.astro/collections/").
    const QString blog = QStringLiteral(RAVELSUND_FIXTURES_DIR "/Sites/blog");
    const auto check = SiteFolderCheck::run(blog);
    EXPECT_TRUE(check.isAstro);
    EXPECT_EQ(check.schemaCount, 2);
    EXPECT_FALSE(check.gitignoreHidesSchemas);
    EXPECT_TRUE(check.hasContentConfig);
    EXPECT_TRUE(check.canOpen());

    // A copy without the generated folder and dependencies waits for its schemas.
    QTemporaryDir copy;
    QString reason;
    ASSERT_TRUE(Testing::copyFixtureSite("blog", copy.path(), false, &reason)) << reason.toStdString();
    const auto fresh = SiteFolderCheck::run(copy.path());
    EXPECT_EQ(fresh.schemaCount, 0);
    EXPECT_FALSE(fresh.hasDependencies);
    EXPECT_FALSE(fresh.canOpen());
}

TEST(SiteFolderCheck, GitRepositories)
{
    QTemporaryDir fresh, withCommit, cloned, damaged;
    writeAstroSite(fresh.path());
    git(fresh.path(), {"init", "-q", "-b", "main"});
    auto check = SiteFolderCheck::run(fresh.path());
    EXPECT_TRUE(check.isGitRepository);
    EXPECT_FALSE(check.hasCommits);
    EXPECT_FALSE(check.originURL);

    writeFile(withCommit.path(), "astro.config.mjs", "export default {};\n");
    git(withCommit.path(), {"init", "-q", "-b", "main"});
    git(withCommit.path(), {"add", "."});
    git(withCommit.path(), {"commit", "-q", "-m", "first"});
    check = SiteFolderCheck::run(withCommit.path());
    EXPECT_TRUE(check.isGitRepository);
    EXPECT_TRUE(check.hasCommits);
    EXPECT_FALSE(check.originURL);

    git(withCommit.path(), {"remote", "add", "origin", "https://git.example.org/verein/site.git"});
    EXPECT_EQ(SiteFolderCheck::run(withCommit.path()).originURL, "https://git.example.org/verein/site.git");

    writeAstroSite(damaged.path());
    QDir(damaged.path()).mkpath(".git/objects");
    writeFile(damaged.path(), ".git/HEAD", "garbage");
    check = SiteFolderCheck::run(damaged.path());
    EXPECT_FALSE(check.isGitRepository);
    EXPECT_FALSE(check.hasCommits);
    EXPECT_FALSE(check.originURL);
    EXPECT_TRUE(check.isAstro);

    // A site inside another repository is no repository of its own.
    QDir(withCommit.path()).mkpath("sub");
    EXPECT_FALSE(SiteFolderCheck::run(withCommit.filePath("sub")).isGitRepository);
}

TEST(SiteFolderCheck, WhatMakesAnAstroProjectAndWhenItOpens)
{
    QTemporaryDir dev, peer, config, neither;
    writeFile(dev.path(), "package.json", R"({"devDependencies": {"astro": "5.0.0"}})");
    writeFile(peer.path(), "package.json", R"({"peerDependencies": {"astro": 5}})");
    writeFile(config.path(), "astro.config.mjs", "");
    writeFile(neither.path(), "package.json", R"({"dependencies": {"vite": "5"}, "astro": "1"})");
    writeFile(neither.path(), ".astro/collections/a.schema.json", "{}");
    EXPECT_TRUE(SiteFolderCheck::run(dev.path()).isAstro);
    EXPECT_TRUE(SiteFolderCheck::run(peer.path()).isAstro);
    EXPECT_TRUE(SiteFolderCheck::run(config.path()).isAstro);
    EXPECT_FALSE(SiteFolderCheck::run(neither.path()).isAstro);
    EXPECT_FALSE(SiteFolderCheck::run(neither.path()).canOpen());

    // No content configuration, no schemas: opens. With a configuration it
    // waits for the first schema.
    EXPECT_TRUE(SiteFolderCheck::run(config.path()).canOpen());
    writeFile(config.path(), "src/content/config.ts", "");
    EXPECT_FALSE(SiteFolderCheck::run(config.path()).canOpen());
    writeFile(config.path(), ".astro/collections/blog.schema.json", "{}");
    EXPECT_TRUE(SiteFolderCheck::run(config.path()).canOpen());
}

TEST(SchemaGitignore, KeepsTheSchemasInTheRepository)
{
    const QString comment =
        QString::fromUtf8("# Erzeugtes von Astro nicht ins Repository – außer den Schemas, die Ravelsund braucht");
    EXPECT_EQ(SchemaGitignore::keepSchemas("node_modules/\n .astro/ \ndist/\n/.astro\n"),
              "node_modules/\n" + comment + "\n.astro/*\n!.astro/collections/\ndist/\n/.astro\n");
    EXPECT_EQ(SchemaGitignore::keepSchemas("\t/.astro/*"), comment + "\n.astro/*\n!.astro/collections/");
    EXPECT_FALSE(SchemaGitignore::keepSchemas(".astro/\n!.astro/collections/blog.schema.json\n"));
    EXPECT_FALSE(SchemaGitignore::keepSchemas("dist/\n.astro/cache\n# .astro\n"));
    EXPECT_FALSE(SchemaGitignore::keepSchemas(""));
}

TEST(SiteFolderCheck, PackageVersionsAndSchemaCountNeverFail)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ComponentLibrary::packageVersions(dir.path()).empty());
    EXPECT_EQ(AstroRequirements::schemaCount(dir.path()), 0);
    writeFile(dir.path(), "package.json", "[1, 2]");
    EXPECT_TRUE(ComponentLibrary::packageVersions(dir.path()).empty());
    writeFile(dir.path(), "package.json",
              R"({"peerDependencies": {"a": "1", "b": "1"}, "devDependencies": {"b": "2", "c": {"x": 1}},
                  "dependencies": "none"})");
    const std::map<QString, QString> expected{{"a", "1"}, {"b", "2"}, {"c", "*"}};
    EXPECT_EQ(ComponentLibrary::packageVersions(dir.path()), expected);
}

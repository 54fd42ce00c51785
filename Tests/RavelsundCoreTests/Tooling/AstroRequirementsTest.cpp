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

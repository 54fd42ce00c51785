/*
 * Exercises the rules that keep writes inside a site's folder, first as plain checks on path
 * strings and then on real temporary folders with symbolic links. The fixture holds two unrelated
 * folders, one as the site and one as the place that no write may reach. Its helper turns a
 * refused write into its message, so that the tests can compare texts. Refusals are followed by a
 * look at the files, since an error alone does not prove that nothing was changed.
 */
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Support/CaseLabel.h"
#include "Support/GitTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::readFile;
using Ravelsund::Testing::writeFile;

TEST(SiteFiles, OnlyAWholeDotDotComponentClimbs)
{
    // A component climbs only when it is exactly two dots, wherever it stands: a/../b counts
    // although it would resolve to b, while a..b and ... are ordinary names.
    const std::vector<std::pair<QString, bool>> cases{
        {"..", true},        {"a/..", true},   {"../a", true}, {"a/../b", true}, {"a/b/..", true},
        {"a..b", false},     {"...", false},   {"..a", false}, {"a..", false},   {"a/.../b", false},
        {"a/b..c/d", false}, {"", false},
    };
    for (const auto &[path, climbs] : cases)
        EXPECT_EQ(SiteFiles::hasParentComponent(path), climbs) << caseLabel(path);
    EXPECT_TRUE(SiteFiles::isConfinedRelative(u"blog/a..b.md"));
    EXPECT_FALSE(SiteFiles::isConfinedRelative(u"/etc/passwd"));
    EXPECT_FALSE(SiteFiles::isConfinedRelative(u""));
}

TEST(SiteFiles, InsideMeansTheRootOrBelowIt)
{
    EXPECT_TRUE(SiteFiles::isInside("/site", "/site"));
    EXPECT_TRUE(SiteFiles::isInside("/site", "/site/a/b"));
    // A bare prefix comparison would accept this path, because /site2/a begins with /site; the
    // match has to end at a slash.
    EXPECT_FALSE(SiteFiles::isInside("/site", "/site2/a"));
    EXPECT_FALSE(SiteFiles::isInside("/site", "/"));
    // The root already ends in a slash, so a check that appends another one before comparing would
    // reject everything below it.
    EXPECT_TRUE(SiteFiles::isInside("/", "/anything"));
    EXPECT_FALSE(SiteFiles::isInside("", "/site"));
    EXPECT_FALSE(SiteFiles::isInside("/site", ""));
}

namespace {

class SiteWriteTest : public ::testing::Test
{
protected:
    QTemporaryDir site;
    QTemporaryDir outside;

    // Tries the write and returns the error's message, or "(written)" if nothing was thrown, which
    // matches none of the expected refusals. Exceptions of other types pass through and fail the
    // test.
    QString refusal(const QString &relative)
    {
        try {
            SiteFiles::writeInside(site.path(), relative, "neu");
        } catch (const FileError &error) {
            return error.message();
        }
        return QStringLiteral("(written)");
    }
};

} // namespace

TEST_F(SiteWriteTest, WritesNewAndExistingFilesWithTheirFolders)
{
    writeFile(site.path(), "blog/a.md", "alt");
    EXPECT_EQ(SiteFiles::writeInside(site.path(), "blog/a.md", "neu"),
              QFileInfo(site.path()).canonicalFilePath() + "/blog/a.md");
    EXPECT_EQ(readFile(site.path(), "blog/a.md"), "neu");

    // A file that does not exist yet, in folders that do not exist yet; a
    // name with dots inside is an ordinary name.
    SiteFiles::writeInside(site.path(), "blog/neu/ein..zwei.md", "x");
    EXPECT_EQ(readFile(site.path(), "blog/neu/ein..zwei.md"), "x");
    SiteFiles::writeInside(site.path(), "leer.md", "");
    EXPECT_TRUE(QFileInfo(site.filePath("leer.md")).isFile());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(site.filePath("blog")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.md"});
}

TEST_F(SiteWriteTest, RefusesEveryTargetOutsideTheSite)
{
    writeFile(outside.path(), "victim.md", "unberührt");
    ASSERT_TRUE(QFile::link(outside.path(), site.filePath("hinaus")));
    ASSERT_TRUE(QFile::link(outside.filePath("victim.md"), site.filePath("link.md")));
    // The target of this link does not exist. A check that resolves only existing files would miss
    // it, and the write would create neu.md outside.
    ASSERT_TRUE(QFile::link(outside.filePath("neu.md"), site.filePath("ins-leere.md")));
    QDir(site.path()).mkpath("blog");
    // The link is resolved from blog/: the first .. leads to the site, the second to the folder
    // that holds both temporary folders.
    ASSERT_TRUE(QFile::link("../../" + QFileInfo(outside.path()).fileName(), site.filePath("blog/relativ")));

    for (const QString &relative :
         {QString("../victim.md"), QString("blog/../../victim.md"), QString("/etc/passwd"), QString(),
          QString("."), QString("hinaus/victim.md"), QString("hinaus/neu/x.md"), QString("link.md"),
          QString("ins-leere.md"), QString("blog/relativ/victim.md")}) {
        const QString message = refusal(relative);
        EXPECT_EQ(message, QStringLiteral("„") + relative + QStringLiteral("“ liegt nicht im Ordner der Site"))
            << caseLabel(relative);
    }
    EXPECT_EQ(readFile(outside.path(), "victim.md"), "unberührt");
    // The listing also shows that no folder neu was created on the way to a refusal.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"victim.md"});
}

TEST_F(SiteWriteTest, ALinkInsideTheSiteIsWrittenThrough)
{
    writeFile(site.path(), "data/menu.json", "alt");
    ASSERT_TRUE(QFile::link(site.filePath("data/menu.json"), site.filePath("menu.json")));
    SiteFiles::writeInside(site.path(), "menu.json", "neu");
    // Replacing the link itself with a new file would leave the old text in data/menu.json.
    EXPECT_TRUE(QFileInfo(site.filePath("menu.json")).isSymLink());
    EXPECT_EQ(readFile(site.path(), "data/menu.json"), "neu");
}

TEST_F(SiteWriteTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    // A folder already has the target's name, so the path passes as inside the site and the write
    // itself fails, with a different message.
    QDir(site.path()).mkpath("blog/ordner.md");
    EXPECT_TRUE(refusal("blog/ordner.md").startsWith(u"„blog/ordner.md“ ließ sich nicht speichern: "))
        << refusal("blog/ordner.md").toStdString();

    // A file in place of a folder on the way.
    writeFile(site.path(), "datei", "alt");
    EXPECT_TRUE(refusal("datei/a.md").startsWith(u"„datei/a.md“ ließ sich nicht speichern: "))
        << refusal("datei/a.md").toStdString();
    EXPECT_EQ(readFile(site.path(), "datei"), "alt");
}

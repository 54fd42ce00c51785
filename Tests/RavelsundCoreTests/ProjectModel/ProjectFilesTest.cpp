#include "ProjectModel/ProjectFiles.h"
#include "ProjectModel/GitIgnore.h"
#include "Support/GitTestTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <sys/stat.h>

using namespace Ravelsund;
using Ravelsund::Testing::writeFile;

namespace {

const ProjectFiles::Folder *child(const ProjectFiles::Folder &folder, const QString &name)
{
    for (const auto &sub : folder.folders)
        if (sub.name == name)
            return &sub;
    return nullptr;
}

} // namespace

TEST(ProjectFiles, ScanListsVisibleNamesInFileBrowserOrderAndMergesRoots)
{
    QTemporaryDir first, second;
    const QString a = first.path(), b = second.path();
    for (const char *name : {"node_modules/x/index.js", ".git/HEAD", ".DS_Store", "dist/index.html",
                             ".astro/types.d.ts", ".ravelsund/papierkorb/a.md", "src/pages/page10.md",
                             "src/pages/page2.md", "src/pages/Page1.md", "src/a.md", ".env"})
        writeFile(a, name, "x");
    writeFile(b, "src/a.md", "y");
    writeFile(b, "src/b.md", "z");
    writeFile(b, "public/favicon.svg", "<svg/>");

    const auto top = ProjectFiles::scan({a, b}, GitIgnore());
    EXPECT_EQ(top.name, QFileInfo(a).fileName());
    EXPECT_EQ(top.path, QString());
    EXPECT_EQ(top.files, QStringList({".env"}));
    ASSERT_EQ(top.folders.size(), 2u);
    EXPECT_EQ(top.folders[0].name, "public");
    EXPECT_EQ(top.folders[1].name, "src");
    const auto &src = top.folders[1];
    EXPECT_EQ(src.files, QStringList({"a.md", "b.md"}));
    ASSERT_NE(child(src, "pages"), nullptr);
    EXPECT_EQ(child(src, "pages")->path, "src/pages");
    EXPECT_EQ(child(src, "pages")->files, QStringList({"Page1.md", "page2.md", "page10.md"}));
    EXPECT_EQ(src.totalFiles(), 5);
    EXPECT_EQ(ProjectFiles::allFiles(top),
              QStringList({".env", "public/favicon.svg", "src/a.md", "src/b.md", "src/pages/Page1.md",
                           "src/pages/page2.md", "src/pages/page10.md"}));
}

TEST(ProjectFiles, IgnoredFoldersAreMarkedDownTheTree)
{
    QTemporaryDir dir;
    writeFile(dir.path(), "build/deep/x.txt", "x");
    writeFile(dir.path(), "src/build/y.txt", "y");
    writeFile(dir.path(), "src/dist", "a file named like an ignored folder");
    const auto top = ProjectFiles::scan({dir.path()}, GitIgnore("/build\ndist/\n"));
    const auto *build = child(top, "build");
    ASSERT_NE(build, nullptr);
    EXPECT_TRUE(build->isIgnored);
    EXPECT_TRUE(child(*build, "deep")->isIgnored);
    const auto *src = child(top, "src");
    EXPECT_FALSE(src->isIgnored);
    EXPECT_FALSE(child(*src, "build")->isIgnored);
}

TEST(ProjectFiles, LinksToFoldersAreFollowedOnlyInsideTheSiteAndNeverInACycle)
{
    QTemporaryDir site, outside;
    writeFile(site.path(), "src/components/Card.astro", "---\n---");
    writeFile(outside.path(), "secret/key.txt", "x");
    QDir siteDir(site.path());
    ASSERT_TRUE(QFile::link(site.path() + "/src", site.path() + "/src/components/loop"));
    ASSERT_TRUE(QFile::link(site.path() + "/src/components", site.path() + "/shared"));
    ASSERT_TRUE(QFile::link(outside.path() + "/secret", site.path() + "/elsewhere"));
    ASSERT_TRUE(QFile::link(site.path() + "/gone", site.path() + "/dangling"));
    ASSERT_TRUE(QFile::link(outside.path() + "/secret/key.txt", site.path() + "/key.txt"));
    ASSERT_TRUE(QFile::link(site.path() + "/src/components/Card.astro", site.path() + "/Card.astro"));

    const auto top = ProjectFiles::scan({site.path()}, GitIgnore());
    EXPECT_EQ(child(top, "elsewhere"), nullptr);
    EXPECT_FALSE(top.files.contains("elsewhere"));
    EXPECT_FALSE(top.files.contains("dangling"));
    // Links to files count the same way: inside the site yes, outside no.
    EXPECT_EQ(top.files, QStringList({"Card.astro"}));
    const auto *shared = child(top, "shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->files, QStringList({"Card.astro"}));
    // src/components/loop leads back to src, which is being walked.
    const auto *components = child(*child(top, "src"), "components");
    ASSERT_NE(components, nullptr);
    EXPECT_EQ(child(*components, "loop"), nullptr);
    // shared/loop leads to src, which is not on that descent: followed once,
    // and its own components/loop then closes the cycle.
    const auto *viaShared = child(*shared, "loop");
    ASSERT_NE(viaShared, nullptr);
    const auto *inner = child(*viaShared, "components");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(child(*inner, "loop"), nullptr);
}

struct IgnoreCase
{
    const char *rules;
    const char *path;
    bool isDirectory;
    bool ignored;

    friend void PrintTo(const IgnoreCase &c, std::ostream *os)
    {
        std::string rules;
        for (const char *p = c.rules; *p; ++p)
            rules += *p == '\n'                                     ? std::string("\\n")
                     : std::isprint(static_cast<unsigned char>(*p)) ? std::string(1, *p)
                                                                    : std::string("_");
        *os << rules << " on " << c.path << (c.isDirectory ? " (folder)" : "");
    }
};

class GitIgnoreMatching : public ::testing::TestWithParam<IgnoreCase>
{
};

TEST_P(GitIgnoreMatching, FollowsTheRules)
{
    const auto &c = GetParam();
    EXPECT_EQ(GitIgnore(QString::fromUtf8(c.rules)).isIgnored(c.path, c.isDirectory), c.ignored)
        << c.rules << " / " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GitIgnoreMatching,
    ::testing::Values(IgnoreCase{"dist/", "dist", true, true}, IgnoreCase{"dist/", "dist/a/b", true, true},
                      IgnoreCase{"dist/", "dist", false, false}, IgnoreCase{"dist/", "dist/x.js", false, true},
                      IgnoreCase{"*.log", "logs/x.log", false, true}, IgnoreCase{"/build", "build", true, true},
                      IgnoreCase{"/build", "src/build", true, false}, IgnoreCase{"docs/*.md", "docs/a.md", false, true},
                      IgnoreCase{"docs/*.md", "docs/sub/a.md", false, false},
                      IgnoreCase{"**/cache", "a/b/cache", true, true}, IgnoreCase{"x", "", true, false},
                      IgnoreCase{"  # comment\n!keep\n \t \r\nsecret.txt\r\n", "secret.txt", false, true},
                      IgnoreCase{"!keep", "keep", false, false}));

TEST(GitIgnore, ReadsRulesAndSkipsCommentsNegationsAndBlankLines)
{
    const GitIgnore ignore(QString::fromUtf8("# c\n!x\n  \t\nnode_modules/\r\n/.astro\v**/cache\u2028docs/*.md"));
    const std::vector<GitIgnore::Rule> expected{
        {"node_modules", false, true}, {".astro", true, false}, {"cache", false, false}, {"docs/*.md", true, false}};
    EXPECT_EQ(ignore.rules(), expected);
}

TEST(GitIgnore, ReadsTheSiteFileOrNothing)
{
    QTemporaryDir dir;
    EXPECT_TRUE(GitIgnore::fromSiteRoot(dir.path()).rules().empty());
    writeFile(dir.path(), ".gitignore", "dist/\n");
    EXPECT_TRUE(GitIgnore::fromSiteRoot(dir.path()).isIgnored("dist", true));
}

struct TextCase
{
    const char *name;
    QByteArray content;
    bool isText;

    friend void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }
};

class ProjectFilesText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ProjectFilesText, DecidesByExtensionOrByTheFirstBytes)
{
    QTemporaryDir dir;
    const auto &c = GetParam();
    writeFile(dir.path(), c.name, c.content);
    EXPECT_EQ(ProjectFiles::isText(dir.filePath(c.name)), c.isText) << c.name;
}

static QByteArray cutAtLimit()
{
    QByteArray bytes(8191, 'a');
    bytes += "\xC3\xA4 more text"; // "ä" is cut after its first byte by the 8192-byte limit
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectFilesText,
    ::testing::Values(TextCase{"NOTES", "plain text, äöü", true}, TextCase{"empty", "", true},
                      TextCase{"zero", QByteArray("ab\0cd", 5), false}, TextCase{"latin1", "caf\xE9", false},
                      TextCase{"logo.PNG", "looks like text", false},
                      TextCase{"binary.astro", QByteArray("\0\0\0", 3), true}, TextCase{"cut", cutAtLimit(), true},
                      TextCase{"ends-mid-character", "text \xC3", false}, TextCase{"overlong", "\xC0\xAF", false},
                      TextCase{"surrogate", "\xED\xA0\x80", false}));

TEST(ProjectFiles, OnlyRegularFilesAreOpenedForTheTextTest)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ProjectFiles::isText(fifo)); // opening it would block
    EXPECT_FALSE(ProjectFiles::isText(dir.path()));
    EXPECT_FALSE(ProjectFiles::isText(dir.filePath("missing")));
}

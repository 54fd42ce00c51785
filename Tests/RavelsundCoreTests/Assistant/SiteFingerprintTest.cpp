/*
 * Pins down which files of a site make up its fingerprint and when two states count as different.
 * The first test judges paths alone. The next ones build small sites on disk, take a fingerprint,
 * alter something and ask changedIn, at times also comparing with a second fingerprint, since both
 * ways must agree. The last test covers the walk that lists a site's files, with its order, its
 * treatment of links and its search for a nested repository.
 */
#include "Assistant/SiteFingerprint.h"
#include "AssistantTesting.h"
#include "Foundation/SiteWalk.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// No file is created here, as counts decides by the relative path alone.
TEST(SiteFingerprintTest, EverythingButContentAndMediaCounts)
{
    // Place and extension do not settle the matter by themselves. Under src/content, "eintrag.mdx"
    // counts and "eintrag.md" does not, and package.json, tsconfig.json and .babelrc.json count
    // although "daten/liste.json" in the same tree is content.
    const QStringList counted{
        "binding.gyp",
        ".postcssrc.json",
        "postcss-plugin",
        "package.json",
        "tsconfig.json",
        ".npmrc",
        ".yarnrc",
        ".yarnrc.yml",
        "src/pages/seite.mdx",
        "src/content/blog/eintrag.mdx",
        "src/env.d.ts",
        "data/site.json",
        "src/content/package.json",
        "src/content/tsconfig.json",
        "src/content/.babelrc.json",
        "public/robots.txt",
        "src/styles/haupt.css",
        "vercel.json",
        "netlify.toml",
        "src/content.config.ts",
        "astro.config.mjs",
    };
    // The extension of media is compared without regard to case, as "Foto.JPG" shows. Files in
    // .astro and dist are left out whatever their type: ".astro/types.d.ts" does not count, while
    // "src/env.d.ts" does.
    const QStringList content{
        "src/content/blog/eintrag.md",
        "src/pages/ueber.md",
        "README.md",
        "src/content/daten/liste.json",
        "src/data/autoren.yaml",
        "src/content/orte.toml",
        "src/data/x.yml",
        "public/bild.png",
        "src/assets/Foto.JPG",
        "public/schrift.woff2",
        ".astro/content-modules.mjs",
        ".astro/types.d.ts",
        "dist/index.html",
        "dist/_astro/seite.js",
    };
    // The path is added to the message, as the loop would otherwise not tell which entry failed.
    for (const QString &path : counted)
        EXPECT_TRUE(SiteFingerprint::counts(path)) << path.toStdString();
    for (const QString &path : content)
        EXPECT_FALSE(SiteFingerprint::counts(path)) << path.toStdString();
}

class SiteFingerprintChangeTest : public ::testing::Test
{
protected:
    // The temporary folder may itself be reached through a link on some systems; the canonical
    // path rules that out as a source of differences.
    void SetUp() override { build(QFileInfo(dir.path()).canonicalFilePath()); }

    // A site with a page, an entry, installed packages, Git data and a link.
    void build(const QString &folder)
    {
        // Moves the fixture to the new folder, so a test can call this again and have root and
        // setModified refer to the latest site.
        root = folder;
        Testing::writeFile(root, QStringLiteral("package.json"), "{}\n");
        Testing::writeFile(root, QStringLiteral("src/pages/index.astro"), "<h1>Start</h1>\n");
        Testing::writeFile(root, QStringLiteral("src/content/blog/a.md"), "# A\n");
        Testing::writeFile(root, QStringLiteral("node_modules/astro/index.js"), "\n");
        Testing::writeFile(root, QStringLiteral(".git/HEAD"), "ref: refs/heads/main\n");
        QFile::link(root + QStringLiteral("/src/pages/index.astro"), root + QStringLiteral("/verweis.astro"));
    }

    void setModified(const QString &relative, const QDateTime &time)
    {
        QFile file(root + u'/' + relative);
        // Setting a file's time needs an open file. ReadWrite keeps the content, whereas opening
        // for writing alone would empty it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(SiteFingerprintChangeTest, NamesAndBytesCountTimesDoNot)
{
    // The baseline: with nothing touched, the fingerprint must not report a change, or the checks
    // after it would prove nothing.
    const SiteFingerprint before = SiteFingerprint::take(root);
    EXPECT_FALSE(before.changedIn(root));

    // Touched without a change of bytes, content, installed packages and
    // the Git data: the same.
    setModified(QStringLiteral("package.json"), QDateTime::currentDateTime().addDays(-3));
    Testing::writeFile(root, QStringLiteral("src/content/blog/a.md"), "# A geändert\n");
    Testing::writeFile(root, QStringLiteral("node_modules/astro/index.js"), "process.exit(1);\n");
    Testing::writeFile(root, QStringLiteral(".git/HEAD"), "ref: refs/heads/anders\n");
    EXPECT_FALSE(before.changedIn(root));
    EXPECT_TRUE(before == SiteFingerprint::take(root));

    // Other bytes with the old modification time put back: the change
    // time still tells, and the bytes decide.
    const QDateTime old = QFileInfo(root + QStringLiteral("/src/pages/index.astro")).lastModified();
    // "Stxrt" is as long as "Start", so the size stays the same and cannot give the change away.
    Testing::writeFile(root, QStringLiteral("src/pages/index.astro"), "<h1>Stxrt</h1>\n");
    setModified(QStringLiteral("src/pages/index.astro"), old);
    EXPECT_TRUE(before.changedIn(root));
    EXPECT_FALSE(before == SiteFingerprint::take(root));
}

TEST_F(SiteFingerprintChangeTest, FilesThatAppearGoOrLeadElsewhereAreChanges)
{
    // Each entry makes a single change to a site of its own. The path passed in is the root of
    // that site and hides the fixture's member of the same name.
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> changes{
        {"new file", [](const QString &root) { Testing::writeFile(root, QStringLiteral("binding.gyp"), "{}\n"); }},
        {"new file first in order",
         [](const QString &root) { Testing::writeFile(root, QStringLiteral(".npmrc"), "x=y\n"); }},
        {"file gone", [](const QString &root) { QFile::remove(root + QStringLiteral("/package.json")); }},
        {"link elsewhere",
         [](const QString &root) {
             // Removing the path deletes the link and leaves the page it points to. It has to come
             // first, since QFile::link does not overwrite an existing name.
             QFile::remove(root + QStringLiteral("/verweis.astro"));
             QFile::link(root + QStringLiteral("/package.json"), root + QStringLiteral("/verweis.astro"));
         }},
        {"link dangling",
         [](const QString &root) {
             QFile::remove(root + QStringLiteral("/verweis.astro"));
             // The new target does not exist. The link must still be noticed as changed and must
             // not be passed over as unreadable.
             QFile::link(root + QStringLiteral("/nirgends"), root + QStringLiteral("/verweis.astro"));
         }},
    };
    for (const auto &[label, change] : changes) {
        SCOPED_TRACE(label);
        // A new folder for every round keeps one change from showing up in the next; it is deleted
        // at the end of the round.
        QTemporaryDir fresh;
        build(QFileInfo(fresh.path()).canonicalFilePath());
        const SiteFingerprint before = SiteFingerprint::take(root);
        change(root);
        EXPECT_TRUE(before.changedIn(root));
    }
}

// The walk the fingerprint and the Git layout share: files in path order,
// installed packages and Git data left aside, the first repository below
// the root found.
TEST(SiteWalkTest, ListsTheSitesFilesAndFindsRepositoriesBelow)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The names probe the order. "-" sorts before "/", so "a-b/x" comes ahead of "a/y/.hidden",
    // which a walk going folder by folder would list the other way round.
    for (const char *path : {"b.txt", "a-b/x", "a/z", "a/y/.hidden", "node_modules/p/i.js", ".git/HEAD",
                             "themen/.git/HEAD", "themen/seite.astro", "tief/node_modules/q.js"})
        Testing::writeFile(root, QString::fromUtf8(path), "x");
    // A link to a folder is listed as one entry and not entered, otherwise the files of "a" would
    // appear twice.
    QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/verweis"));
    // The trailing slash is given on purpose: root() is expected to return the path without it.
    const SiteWalk walk = SiteWalk::of(root + u'/');
    QStringList paths;
    for (const SiteWalk::File &file : walk.files())
        paths << file.path + (file.link ? QStringLiteral(" →") : QString());
    EXPECT_EQ(paths, (QStringList{"a-b/x", "a/y/.hidden", "a/z", "b.txt", "themen/seite.astro", "verweis →"}));
    // The repository at the root itself is not reported, just the one below it. Its own files,
    // such as "themen/seite.astro", are still part of the list.
    EXPECT_EQ(walk.nestedRepository(), QStringLiteral("themen"));
    EXPECT_EQ(walk.root(), root);
}

} // namespace

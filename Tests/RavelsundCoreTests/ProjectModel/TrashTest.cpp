/*
 * Checks moving site files into a trash folder inside the site, listing, restoring and purging
 * them, all against real files in a temporary directory. A trashed file keeps its relative path
 * below the trash root, so the original place follows from the path alone. Operations act on a
 * unit, which is the whole folder for an index file and otherwise the file itself. The refusal
 * tests separate rule violations, reported as TrashError, from failures of the file system,
 * reported as FileError.
 */
#include "ProjectModel/Trash.h"
#include "Foundation/FileError.h"
#include "Support/GitTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::readFile;
using Ravelsund::Testing::writeFile;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty site.
class TrashTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString site() const { return dir.path(); }
    bool exists(const QString &path) const { return QFileInfo::exists(dir.filePath(path)); }

    // Runs the operation and returns the kind of its TrashError. Other exceptions pass through and
    // fail the test. If nothing is thrown, the recorded failure counts even where the caller
    // expects the invalidPath returned at the end.
    template <typename F> Trash::TrashError::Kind failure(F &&operation)
    {
        try {
            operation();
        } catch (const Trash::TrashError &error) {
            return error.kind();
        }
        ADD_FAILURE() << "no TrashError";
        return Trash::TrashError::Kind::invalidPath;
    }
};

} // namespace

TEST(Trash, PathsAndUnits)
{
    EXPECT_EQ(Trash::root(), ".ravelsund/papierkorb");
    EXPECT_EQ(Trash::path("blog/a.md"), ".ravelsund/papierkorb/blog/a.md");
    EXPECT_EQ(Trash::originalPath(".ravelsund/papierkorb/blog/a.md"), "blog/a.md");
    // There is no original path for a file outside the trash, nor for the trash folder itself.
    EXPECT_FALSE(Trash::originalPath("blog/a.md"));
    EXPECT_FALSE(Trash::originalPath(".ravelsund/papierkorb"));
    // Only the exact names "index.md" and "index.json" stand for their folder. A language variant
    // like "index.de.md" or a capital "Index.md" is its own unit.
    const std::vector<std::pair<QString, QString>> units{
        {"blog/post/index.md", "blog/post"},
        {"blog/post/index.json", "blog/post"},
        {"blog/post/index.de.md", "blog/post/index.de.md"},
        {"blog/Index.md", "blog/Index.md"},
        {"blog/a.md", "blog/a.md"},
        // Never the site folder, the trash folder or the folder holding it.
        {"index.md", "index.md"},
        {".ravelsund/papierkorb/index.md", ".ravelsund/papierkorb/index.md"},
        {".ravelsund/index.md", ".ravelsund/index.md"},
        {".ravelsund/papierkorb/blog/index.md", ".ravelsund/papierkorb/blog"}};
    for (const auto &[path, unit] : units)
        EXPECT_EQ(Trash::unit(path), unit) << path.toStdString();
}

TEST_F(TrashTest, PageBundlesMoveAsOneAndEmptiedFoldersGo)
{
    writeFile(site(), "src/content/blog/post/index.md", "# Post");
    writeFile(site(), "src/content/blog/post/photo.jpg", "jpg");
    writeFile(site(), "src/content/blog/.DS_Store", "x");
    writeFile(site(), "src/content/other.md", "keep");

    // The path returned is that of the index file, although the whole folder "post" has moved.
    EXPECT_EQ(Trash::moveToTrash("src/content/blog/post/index.md", site()),
              ".ravelsund/papierkorb/src/content/blog/post/index.md");
    EXPECT_TRUE(exists(".ravelsund/papierkorb/src/content/blog/post/photo.jpg"));
    EXPECT_FALSE(exists("src/content/blog")); // held only .DS_Store
    // This file keeps "src/content" from being empty, so the clean-up stops below it.
    EXPECT_TRUE(exists("src/content/other.md"));

    EXPECT_EQ(Trash::entries(site()), QStringList({".ravelsund/papierkorb/src/content/blog/post/index.md"}));

    EXPECT_EQ(Trash::restore(".ravelsund/papierkorb/src/content/blog/post/index.md", site()),
              "src/content/blog/post/index.md");
    EXPECT_EQ(readFile(site(), "src/content/blog/post/index.md"), "# Post");
    EXPECT_TRUE(exists("src/content/blog/post/photo.jpg"));
    EXPECT_FALSE(exists(".ravelsund")); // the last entry took the trash with it
}

TEST_F(TrashTest, PurgingKeepsTheTrashFolderAndListsEntryFilesOnly)
{
    writeFile(site(), "a/b/index.md", "x");
    writeFile(site(), "a/b/pic.png", "x");
    writeFile(site(), "data/menu.JSON", "{}");
    writeFile(site(), "data/.hidden.yaml", "a: 1");
    Trash::moveToTrash("a/b/index.md", site());
    Trash::moveToTrash("data/menu.JSON", site());
    Trash::moveToTrash("data/.hidden.yaml", site());
    // The list is sorted and holds entry files only: "pic.png" lies in the trash as part of its
    // bundle but is not listed. The ending is matched regardless of case, and hidden files are
    // included.
    EXPECT_EQ(Trash::entries(site()),
              QStringList({".ravelsund/papierkorb/a/b/index.md", ".ravelsund/papierkorb/data/.hidden.yaml",
                           ".ravelsund/papierkorb/data/menu.JSON"}));

    // Purging removes the unit "a/b" and then the parent "a", which is left empty.
    Trash::purge(".ravelsund/papierkorb/a/b/index.md", site());
    EXPECT_FALSE(exists(".ravelsund/papierkorb/a"));
    Trash::purge(".ravelsund/papierkorb/data/menu.JSON", site());
    Trash::purge(".ravelsund/papierkorb/data/.hidden.yaml", site());
    // Unlike restoring, purging the last entry leaves the trash folder in place.
    EXPECT_TRUE(QFileInfo(dir.filePath(".ravelsund/papierkorb")).isDir());
    EXPECT_TRUE(Trash::entries(site()).isEmpty());

    // A site that has no trash folder gives an empty list, not an error.
    QTemporaryDir empty;
    EXPECT_TRUE(Trash::entries(empty.path()).isEmpty());
}

TEST_F(TrashTest, PurgingATopLevelIndexEntryRemovesOnlyThatFile)
{
    // If this index file stood for its folder, purging it would delete the whole trash, including
    // "blog/a.md".
    writeFile(site(), ".ravelsund/papierkorb/index.md", "x");
    writeFile(site(), ".ravelsund/papierkorb/blog/a.md", "keep");
    Trash::purge(".ravelsund/papierkorb/index.md", site());
    EXPECT_FALSE(exists(".ravelsund/papierkorb/index.md"));
    EXPECT_TRUE(exists(".ravelsund/papierkorb/blog/a.md"));

    // The same rule at the top of the site: the home page moves alone, since its folder is the
    // site itself.
    writeFile(site(), "index.md", "home");
    writeFile(site(), "astro.config.mjs", "export default {}");
    EXPECT_EQ(Trash::moveToTrash("index.md", site()), ".ravelsund/papierkorb/index.md");
    EXPECT_TRUE(exists("astro.config.mjs"));
    EXPECT_EQ(Trash::restore(".ravelsund/papierkorb/index.md", site()), "index.md");
    EXPECT_EQ(readFile(site(), "index.md"), "home");
}

TEST_F(TrashTest, OccupiedPlacesAreNeverReplaced)
{
    writeFile(site(), "blog/a.md", "new");
    writeFile(site(), ".ravelsund/papierkorb/blog/a.md", "old");
    // The place in the trash is already taken, so the move is refused and both files must keep
    // their contents.
    EXPECT_EQ(failure([&] { Trash::moveToTrash("blog/a.md", site()); }), Trash::TrashError::Kind::occupied);
    EXPECT_EQ(readFile(site(), "blog/a.md"), "new");
    EXPECT_EQ(readFile(site(), ".ravelsund/papierkorb/blog/a.md"), "old");

    // The try block is written out because failure() returns only the kind, and the message
    // matters here too.
    try {
        Trash::restore(".ravelsund/papierkorb/blog/a.md", site());
        ADD_FAILURE();
    } catch (const Trash::TrashError &error) {
        EXPECT_EQ(error.kind(), Trash::TrashError::Kind::occupied);
        EXPECT_EQ(error.message(), "Unter blog/a.md liegt schon etwas");
    }

    // An "index" entry whose folder is taken names the folder; an empty
    // folder in the way is not replaced either.
    writeFile(site(), ".ravelsund/papierkorb/docs/x/index.md", "bundle");
    // POSIX rename() replaces an empty target directory without an error, so the occupied place
    // has to be detected separately.
    QDir(site()).mkpath("docs/x");
    try {
        Trash::restore(".ravelsund/papierkorb/docs/x/index.md", site());
        ADD_FAILURE();
    } catch (const Trash::TrashError &error) {
        EXPECT_EQ(error.message(), "Unter docs/x liegt schon etwas");
    }
    EXPECT_TRUE(exists(".ravelsund/papierkorb/docs/x/index.md"));
}

TEST_F(TrashTest, PathsOutsideTheTrashOrTheSiteAreRefused)
{
    writeFile(site(), "blog/a.md", "x");
    try {
        // A path that does not start with the trash root is reported as notInTrash. The paths in
        // the loop below do start with it but have "..", "." or empty parts, and give invalidPath.
        Trash::purge("blog/a.md", site());
        ADD_FAILURE();
    } catch (const Trash::TrashError &error) {
        EXPECT_EQ(error.kind(), Trash::TrashError::Kind::notInTrash);
        EXPECT_EQ(error.message(), "blog/a.md liegt nicht im Papierkorb");
    }
    EXPECT_EQ(failure([&] { Trash::restore("blog/a.md", site()); }), Trash::TrashError::Kind::notInTrash);

    for (const QString &bad : {QString(".ravelsund/papierkorb/../../x.md"), QString(".ravelsund/papierkorb/"),
                               QString(".ravelsund/papierkorb//a.md"), QString(".ravelsund/papierkorb/./a.md")}) {
        EXPECT_EQ(failure([&] { Trash::purge(bad, site()); }), Trash::TrashError::Kind::invalidPath)
            << bad.toStdString();
        EXPECT_EQ(failure([&] { Trash::restore(bad, site()); }), Trash::TrashError::Kind::invalidPath);
    }
    // An absolute path, two paths that climb out of the site, the second only after entering
    // "blog", and a null string.
    for (const QString &bad : {QString("/etc/passwd"), QString("../x.md"), QString("blog/../../x.md"), QString()})
        EXPECT_EQ(failure([&] { Trash::moveToTrash(bad, site()); }), Trash::TrashError::Kind::invalidPath)
            << bad.toStdString();

    // A link inside the site must not carry an operation out of it.
    QTemporaryDir outside;
    writeFile(outside.path(), "victim/index.md", "x");
    // As text, "out/victim/index.md" lies inside the site; only resolving the link shows that it
    // leads elsewhere.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("out")));
    EXPECT_EQ(failure([&] { Trash::moveToTrash("out/victim/index.md", site()); }),
              Trash::TrashError::Kind::invalidPath);
    // Creating a link needs an existing parent folder, and "papierkorb" itself must still be free
    // for the link.
    QDir(site()).mkpath(".ravelsund");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(".ravelsund/papierkorb")));
    EXPECT_EQ(failure([&] { Trash::purge(".ravelsund/papierkorb/victim/index.md", site()); }),
              Trash::TrashError::Kind::invalidPath);
    // Neither refused operation may have touched the file behind the links.
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("victim/index.md")));
}

TEST_F(TrashTest, FileSystemFailuresArePassedOn)
{
    // These paths are well formed, so the missing file shows up only in the file system and gives
    // a FileError rather than a TrashError.
    EXPECT_THROW(Trash::moveToTrash("missing.md", site()), FileError);
    EXPECT_THROW(Trash::purge(".ravelsund/papierkorb/missing.md", site()), FileError);
}

TEST_F(TrashTest, AFailedPurgeSaysWhy)
{
    // An immutable file cannot be removed, not even by root; the message
    // names the unit and the system's reason.
    writeFile(site(), ".ravelsund/papierkorb/blog/post/index.md", "x");
    writeFile(site(), ".ravelsund/papierkorb/blog/post/bild.png", "x");
    // The locked file is the image, not the index file passed to purge, which shows that the
    // message names the unit "blog/post" and not the single file that failed.
    const QString locked = dir.filePath(".ravelsund/papierkorb/blog/post/bild.png");
    // Setting the flag needs extra privileges and a file system that supports it. A chattr that
    // cannot be started also gives a nonzero result, and the test is then skipped.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    // The guard runs on every way out of the test body and before the fixture is destroyed.
    // Without it, the temporary directory could not be deleted.
    const auto unlock = qScopeGuard([&] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked}); });
    try {
        Trash::purge(".ravelsund/papierkorb/blog/post/index.md", site());
        ADD_FAILURE() << "no FileError";
    } catch (const FileError &error) {
        // The reason is taken from strerror because its wording depends on the system and locale.
        EXPECT_EQ(error.message(), QStringLiteral("„.ravelsund/papierkorb/blog/post“ ließ sich nicht löschen: ") +
                                       QString::fromLocal8Bit(std::strerror(EPERM)));
    }
}

#include "Git/GitRepository.h"
#include "Git/GitError.h"

#include "Support/GitTestTools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

GitError openError(const QString &folder)
{
    try {
        GitRepository::open(folder);
    } catch (const GitError &e) {
        return e;
    }
    ADD_FAILURE() << "opened " << folder.toStdString();
    return GitError(0, {}, GitError::Kind::other);
}

} // namespace

TEST(GitRepository, openSearchesNoParentFolders)
{
    QTemporaryDir dir;
    git(dir.path(), {"init"});
    QDir(dir.path()).mkpath("sub");

    EXPECT_NO_THROW(GitRepository::open(dir.path()));
    EXPECT_NO_THROW(GitRepository::open(dir.path() + "/.git"));

    const QString sub = dir.path() + "/sub";
    const GitError e = openError(sub);
    EXPECT_TRUE(e.message().startsWith("Öffnen von " + sub + ": ")) << e.message().toStdString();
    EXPECT_EQ(e.kind(), GitError::Kind::other);

    QTemporaryDir plain;
    EXPECT_EQ(openError(plain.path()).kind(), GitError::Kind::other);
}

TEST(GitRepository, initializeCreatesParentsAndAnUnbornBranch)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/a/b/site";
    GitRepository repo = GitRepository::initialize(folder, "main", false);
    EXPECT_TRUE(QDir(folder + "/.git").exists());
    EXPECT_EQ(repo.headBranch(), std::nullopt);
    EXPECT_FALSE(repo.hasCommits());
    EXPECT_EQ(git(folder, {"symbolic-ref", "HEAD"}), "refs/heads/main");

    writeFile(folder, "a.md", "a");
    git(folder, {"add", "a.md"});
    git(folder, {"commit", "-m", "eins"});
    EXPECT_TRUE(repo.hasCommits());
    EXPECT_EQ(repo.headBranch(), "main");

    git(folder, {"checkout", "--detach"});
    EXPECT_EQ(repo.headBranch(), "HEAD");

    GitRepository bare = GitRepository::initialize(dir.path() + "/bare.git", "entwurf", true);
    EXPECT_TRUE(QFile::exists(dir.path() + "/bare.git/HEAD"));
    EXPECT_FALSE(bare.hasCommits());
}

TEST(GitRepository, originIsCreatedOnceThenChanged)
{
    QTemporaryDir dir;
    GitRepository repo = GitRepository::initialize(dir.path(), "main", false);
    EXPECT_EQ(repo.originURL(), std::nullopt);
    repo.setOrigin("https://example.com/a.git");
    EXPECT_EQ(repo.originURL(), "https://example.com/a.git");
    repo.setOrigin("https://example.com/b.git");
    EXPECT_EQ(GitRepository::open(dir.path()).originURL(), "https://example.com/b.git");
    EXPECT_EQ(git(dir.path(), {"remote"}), "origin");
}

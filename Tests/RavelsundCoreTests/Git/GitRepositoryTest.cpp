#include "Git/GitRepository.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"

#include "Support/GitTestTools.h"

#include <QDir>
#include <QTemporaryDir>
#include <git2.h>
#include <gtest/gtest.h>
#include <type_traits>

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

// One owner per libgit2 handle: a repository moves, never copies.
static_assert(!std::is_copy_constructible_v<GitRepository> && !std::is_copy_assignable_v<GitRepository>);
static_assert(std::is_nothrow_move_constructible_v<GitRepository> && std::is_nothrow_move_assignable_v<GitRepository>);
static_assert(std::is_nothrow_move_constructible_v<GitHandles::Remote> && !std::is_copy_constructible_v<GitHandles::Remote>);

TEST(GitRepository, aTreeKeepsItsRepositoryAlive)
{
    QTemporaryDir dir;
    git(dir.path(), {"init", "-q", "-b", "main"});
    writeFile(dir.path(), "sub/a.md", "a");
    git(dir.path(), {"add", "."});
    git(dir.path(), {"commit", "-q", "-m", "eins"});

    const GitTree tree = [&] {
        GitRepository repo = GitRepository::open(dir.path());
        GitRepository moved = std::move(repo);
        return moved.tree(moved.oid("HEAD"));
    }();
    // The repository objects are gone; the tree's own repository is not.
    git_repository *owner = git_tree_owner(tree.raw());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(QDir::cleanPath(QString::fromUtf8(git_repository_workdir(owner))), QDir::cleanPath(dir.path()));
    git_tree *sub = nullptr;
    git_tree_entry *entry = nullptr;
    ASSERT_EQ(git_tree_entry_bypath(&entry, tree.raw(), "sub"), 0);
    EXPECT_EQ(git_tree_lookup(&sub, owner, git_tree_entry_id(entry)), 0);
    EXPECT_EQ(git_tree_entrycount(sub), 1u);
    git_tree_free(sub);
    git_tree_entry_free(entry);
}

TEST(GitRepository, theReusedOriginFollowsChangesMadeOutside)
{
    QTemporaryDir dir;
    GitRepository repo = GitRepository::initialize(dir.path(), "main", false);
    repo.setOrigin("https://example.com/a.git");
    EXPECT_EQ(repo.originURL(), "https://example.com/a.git");
    git(dir.path(), {"remote", "set-url", "origin", "https://example.com/c.git"});
    EXPECT_EQ(repo.originURL(), "https://example.com/c.git");
    git(dir.path(), {"remote", "remove", "origin"});
    EXPECT_EQ(repo.originURL(), std::nullopt);
    EXPECT_THROW(repo.fetch(std::nullopt), GitError);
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

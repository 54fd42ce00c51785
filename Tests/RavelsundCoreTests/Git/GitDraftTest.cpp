#include "Git/DraftStatus.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include "GitErrorOf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class GitDraft : public ::testing::Test
{
protected:
    void SetUp() override
    {
        origin = dir.path() + "/origin.git";
        makeBareWithCommit(origin, "main", {{"a.md", "live a\n"}, {"b.md", "b\n"}});
        seed = dir.path() + "/seed";
        git(dir.path(), {"clone", "-q", origin, seed});
    }
    // Commits in the seed copy on `branch` and pushes the branch to origin.
    void serverCommit(const QString &branch, const QString &path, const QByteArray &content)
    {
        git(seed, {"checkout", "-q", "-B", branch});
        writeFile(seed, path, content);
        git(seed, {"add", "-A"});
        git(seed, {"commit", "-q", "-m", path});
        git(seed, {"push", "-q", "origin", branch});
    }
    GitRepository cloneWork()
    {
        work = dir.path() + "/work";
        return GitRepository::clone(origin, work, std::nullopt);
    }

    QTemporaryDir dir;
    QString origin, seed, work;
};

} // namespace

TEST_F(GitDraft, liveBranchPrefersMainThenMasterThenTheCheckedOutBranch)
{
    GitRepository repo = cloneWork();
    git(seed, {"push", "-q", "origin", "main:master"});
    repo.fetch(std::nullopt);
    EXPECT_EQ(repo.liveBranch(), "main");

    const QString local = dir.path() + "/local";
    GitRepository fresh = GitRepository::initialize(local, "pages", false);
    EXPECT_EQ(fresh.liveBranch(), "main"); // unborn
    writeFile(local, "x.md", "x");
    fresh.commitAll("x", "A", "a@example.invalid");
    EXPECT_EQ(fresh.liveBranch(), "pages");
    git(local, {"checkout", "-q", "-b", "entwurf"});
    EXPECT_EQ(fresh.liveBranch(), "main");
    git(local, {"checkout", "-q", "--detach"});
    EXPECT_EQ(fresh.liveBranch(), "main"); // a detached HEAD is no branch
    git(local, {"branch", "-q", "master"});
    EXPECT_EQ(fresh.liveBranch(), "master");
}

TEST_F(GitDraft, switchCreatesTheDraftFromTheServerLiveBranchAndKeepsLocalEdits)
{
    GitRepository repo = cloneWork();
    writeFile(work, "b.md", "local edit\n");
    writeFile(work, "notiz.md", "untracked\n");
    repo.switchToDraft();
    EXPECT_EQ(repo.headBranch(), "entwurf");
    EXPECT_EQ(repo.commitID("refs/heads/entwurf"), repo.commitID("refs/remotes/origin/main"));
    EXPECT_EQ(gitStatus(work, {"rev-parse", "--abbrev-ref", "entwurf@{upstream}"}), 128); // no upstream yet
    EXPECT_EQ(readFile(work, "b.md"), "local edit\n");
    EXPECT_EQ(readFile(work, "notiz.md"), "untracked\n");

    const QString before = repo.headCommit().id;
    repo.switchToDraft(); // already there: nothing at all happens
    EXPECT_EQ(repo.headCommit().id, before);
    EXPECT_EQ(readFile(work, "b.md"), "local edit\n");

    git(work, {"checkout", "-q", "main"});
    EXPECT_EQ(readFile(work, "b.md"), "local edit\n");
    repo.switchToDraft();
    EXPECT_EQ(repo.headBranch(), "entwurf");
    EXPECT_EQ(readFile(work, "b.md"), "local edit\n");
}

TEST_F(GitDraft, switchStartsAtTheServerDraftTracksItAndWritesItsFiles)
{
    serverCommit("entwurf", "a.md", "draft a\n");
    GitRepository repo = cloneWork();
    EXPECT_EQ(readFile(work, "a.md"), "live a\n");
    repo.switchToDraft();
    EXPECT_EQ(repo.headBranch(), "entwurf");
    EXPECT_EQ(readFile(work, "a.md"), "draft a\n"); // checked out for real, not a dry run
    EXPECT_EQ(repo.commitID("refs/heads/entwurf"), repo.commitID("refs/remotes/origin/entwurf"));
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "entwurf@{upstream}"}), "origin/entwurf");
    EXPECT_TRUE(repo.changedPaths().isEmpty());
}

TEST_F(GitDraft, aConflictingLocalEditRefusesTheSwitchAndKeepsEverything)
{
    serverCommit("entwurf", "a.md", "draft a\n");
    GitRepository repo = cloneWork();
    writeFile(work, "a.md", "my a\n");
    const GitError e = gitErrorOf([&] { repo.switchToDraft(); });
    EXPECT_EQ(e.kind(), GitError::Kind::localChanges);
    EXPECT_TRUE(e.message().startsWith("Auf den Entwurf wechseln: "));
    EXPECT_EQ(repo.headBranch(), "main");
    EXPECT_EQ(readFile(work, "a.md"), "my a\n");
    EXPECT_TRUE(repo.commitID("refs/heads/entwurf").has_value()); // created, then the checkout failed

    writeFile(work, "a.md", "live a\n");
    repo.switchToDraft(); // the later call only checks the branch out
    EXPECT_EQ(readFile(work, "a.md"), "draft a\n");
}

TEST_F(GitDraft, aBranchWithCommitsTheDraftLacksIsNotLeft)
{
    GitRepository repo = cloneWork();
    git(work, {"checkout", "-q", "-b", "feature"});
    for (int i = 0; i < 3; ++i) {
        writeFile(work, QString("f%1.md").arg(i), "f");
        repo.commitAll("f", "A", "a@example.invalid");
    }
    const QString head = repo.headCommit().id;
    const GitError e = gitErrorOf([&] { repo.switchToDraft(); });
    EXPECT_EQ(e.kind(), GitError::Kind::unmergedBranch);
    EXPECT_EQ(e.code(), -1);
    EXPECT_EQ(e.message(),
              "Der Ordner steht auf dem Zweig „feature“. Dessen Stand fehlt im Entwurf „entwurf“ (Commits: 3). Würde "
              "Ravelsund auf den Entwurf wechseln, wäre dieser Stand nicht mehr im Ordner.\n\nZum Veröffentlichen den "
              "Zweig erst in „main“ übernehmen und erneut öffnen. Bis dahin lässt sich die Website ohne Git "
              "bearbeiten: gespeichert wird direkt im Ordner, auf diesem Zweig.");
    EXPECT_EQ(repo.headBranch(), "feature");
    EXPECT_EQ(repo.headCommit().id, head);
    EXPECT_FALSE(repo.commitID("refs/heads/entwurf").has_value());

    // Once the draft holds those commits the switch goes ahead.
    git(work, {"push", "-q", "origin", "feature:entwurf"});
    repo.fetch(std::nullopt);
    repo.switchToDraft();
    EXPECT_EQ(repo.headBranch(), "entwurf");
    EXPECT_EQ(repo.headCommit().id, head);
}

TEST_F(GitDraft, noStartCommitWithoutHistory)
{
    GitRepository fresh = GitRepository::initialize(dir.path() + "/fresh", "main", false);
    const GitError e = gitErrorOf([&] { fresh.switchToDraft(); });
    EXPECT_EQ(e.message(), "Noch kein Commit, von dem der Entwurf ausgehen kann");
    EXPECT_EQ(e.kind(), GitError::Kind::other);
    EXPECT_EQ(gitErrorOf([&] { fresh.draftStatus(); }).message().left(15), "HEAD auflösen: ");
    EXPECT_EQ(gitErrorOf([&] { fresh.commit({"x.md"}, "m", "A", "a@example.invalid"); }).message().left(15),
              "HEAD auflösen: ");
}

TEST_F(GitDraft, commitTakesExactlyTheNamedPathsWithTheirModes)
{
    GitRepository repo = cloneWork();
    repo.switchToDraft();
    const QString start = repo.headCommit().id;
    const auto commit = [&](const QStringList &paths) {
        return repo.commit(paths, "Gesichert", "Anna", "a@x.invalid");
    };

    EXPECT_FALSE(commit({}));
    EXPECT_FALSE(commit({"a.md"}));        // unchanged
    EXPECT_FALSE(commit({"nirgends.md"})); // neither in HEAD nor on disk
    EXPECT_EQ(repo.headCommit().id, start);

    writeFile(work, "fremd.md", "staged by someone else\n");
    git(work, {"add", "fremd.md"});
    writeFile(work, "a.md", "new a\n");
    writeFile(work, "run.sh", "#!/bin/sh\n");
    QFile::setPermissions(work + "/run.sh", QFile::permissions(work + "/run.sh") | QFile::ExeOwner);
    QFile::link("a.md", work + "/zeiger.md");
    QFile::remove(work + "/b.md");
    EXPECT_TRUE(commit({"a.md", "run.sh", "zeiger.md", "b.md"}));

    EXPECT_EQ(git(work, {"rev-parse", "HEAD~1"}), start);
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s|%an|%cn"}), "Gesichert|Anna|Anna");
    EXPECT_EQ(git(work, {"ls-tree", "HEAD"}).split('\n').size(), 3);
    EXPECT_TRUE(git(work, {"ls-tree", "HEAD", "run.sh"}).startsWith("100755 blob"));
    EXPECT_TRUE(git(work, {"ls-tree", "HEAD", "a.md"}).startsWith("100644 blob"));
    EXPECT_TRUE(git(work, {"ls-tree", "HEAD", "zeiger.md"}).startsWith("120000 blob"));
    EXPECT_EQ(git(work, {"cat-file", "-p", "HEAD:zeiger.md"}), "a.md");
    EXPECT_EQ(gitStatus(work, {"cat-file", "-e", "HEAD:b.md"}), 128);
    EXPECT_EQ(gitStatus(work, {"cat-file", "-e", "HEAD:fremd.md"}), 128);
    EXPECT_TRUE(git(work, {"reflog", "-1", "entwurf"}).endsWith("Ravelsund: gesichert"));
    // The own index agrees for the committed paths; the foreign file stays staged.
    EXPECT_EQ(git(work, {"diff", "--cached", "--name-status"}), "A\tfremd.md");
    EXPECT_EQ(repo.changedPaths(), QStringList({"fremd.md"}));
}

TEST_F(GitDraft, commitOfAFolderTakesEverythingBelowItAlsoWhenItIsGone)
{
    GitRepository repo = cloneWork();
    repo.switchToDraft();
    writeFile(work, ".git/info/exclude", "*.log\n");
    writeFile(work, "blog/post/index.md", "text\n");
    writeFile(work, "blog/post/bilder/a.png", "png");
    writeFile(work, "blog/post/debug.log", "ignored\n");
    // What an interrupted save left beside a file stays out too.
    writeFile(work, "blog/post/index.md.XyZabc", "new text\n");
    EXPECT_TRUE(repo.commit({"blog/post/"}, "neu", "A", "a@example.invalid"));
    EXPECT_EQ(git(work, {"ls-tree", "-r", "--name-only", "HEAD", "blog"}), "blog/post/bilder/a.png\nblog/post/index.md");
    QFile::remove(work + "/blog/post/index.md.XyZabc");

    // The page bundle goes to the project trash: both folders are named, the
    // old one is gone from disk and must go from the server too.
    QDir(work).mkpath(".ravelsund/papierkorb/blog");
    ASSERT_TRUE(QDir(work).rename("blog/post", ".ravelsund/papierkorb/blog/post"));
    EXPECT_TRUE(repo.commit({"blog/post", ".ravelsund/papierkorb/blog/post"}, "weg", "A", "a@example.invalid"));
    EXPECT_EQ(git(work, {"ls-tree", "-r", "--name-only", "HEAD"}),
              ".ravelsund/papierkorb/blog/post/bilder/a.png\n.ravelsund/papierkorb/blog/post/index.md\na.md\nb.md");
    EXPECT_EQ(repo.changedPaths(), QStringList{}); // the own index agrees

    // A file that takes the place of a folder.
    ASSERT_TRUE(QDir(work + "/.ravelsund/papierkorb/blog/post").removeRecursively());
    writeFile(work, ".ravelsund/papierkorb/blog/post", "now a file\n");
    EXPECT_TRUE(repo.commit({".ravelsund/papierkorb/blog/post"}, "datei", "A", "a@example.invalid"));
    EXPECT_EQ(git(work, {"ls-tree", "-r", "--name-only", "HEAD", ".ravelsund"}), ".ravelsund/papierkorb/blog/post");
}

TEST_F(GitDraft, commitNeverTakesAnUnreadablePathForADeletion)
{
    GitRepository repo = cloneWork();
    repo.switchToDraft();
    writeFile(work, "schleife/x.md", "x\n");
    ASSERT_TRUE(repo.commit({"schleife/x.md"}, "x", "A", "a@example.invalid"));
    const QString before = repo.headCommit().id;

    // A folder replaced by a link to itself: the file cannot be examined
    // (ELOOP), which is no reason to delete it on the server.
    ASSERT_TRUE(QDir(work + "/schleife").removeRecursively());
    ASSERT_TRUE(QFile::link("schleife", work + "/schleife"));
    const GitError error = gitErrorOf([&] { repo.commit({"schleife/x.md"}, "y", "A", "a@example.invalid"); });
    EXPECT_TRUE(error.message().startsWith("schleife/x.md lesen: ")) << error.message().toStdString();
    EXPECT_EQ(repo.headCommit().id, before);

    EXPECT_EQ(gitErrorOf([&] { repo.commit({"../aussen.md"}, "y", "A", "a@example.invalid"); }).message(),
              "../aussen.md liegt nicht im Arbeitsordner");
}

TEST_F(GitDraft, aCommitThatWasMadeIsReportedEvenWhenTheIndexCannotBeUpdated)
{
    GitRepository repo = cloneWork();
    repo.switchToDraft();
    const QString before = repo.headCommit().id;
    writeFile(work, "a.md", "changed\n");
    writeFile(work, ".git/index.lock", ""); // another git holds the index
    EXPECT_TRUE(repo.commit({"a.md"}, "a", "A", "a@example.invalid"));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD~1"}), before);
    EXPECT_EQ(git(work, {"show", "HEAD:a.md"}), "changed");
    QFile::remove(work + "/.git/index.lock");
}

TEST_F(GitDraft, draftStatusCountsWhatIsNotUploadedAndNotPublished)
{
    serverCommit("entwurf", "d.md", "d\n");
    GitRepository repo = cloneWork();
    repo.switchToDraft();
    writeFile(work, "a.md", "edited\n");
    DraftStatus expected;
    expected.notUploaded = 0;
    expected.unpublishedCommits = 1; // the server's draft is one commit ahead of live
    expected.unpublished = {"a.md", "d.md"};
    expected.uncommitted = {"a.md"};
    expected.notUploadedPaths = {"a.md"};
    EXPECT_EQ(repo.draftStatus(), expected);

    // d.md is uploaded but not published; a.md and neu.md are not uploaded.
    repo.commit({"a.md"}, "a", "A", "a@example.invalid");
    writeFile(work, "neu.md", "n\n");
    expected = {1, 2, {"a.md", "d.md", "neu.md"}, {"neu.md"}, {"a.md", "neu.md"}};
    EXPECT_EQ(repo.draftStatus(), expected);

    repo.push("entwurf", "entwurf", std::nullopt);
    repo.fetch(std::nullopt);
    EXPECT_EQ(repo.draftStatus().notUploaded, 0);
    git(work, {"push", "-q", "origin", "entwurf:main"});
    repo.fetch(std::nullopt);
    expected = {0, 0, {"neu.md"}, {"neu.md"}, {"neu.md"}};
    EXPECT_EQ(repo.draftStatus(), expected);
}

TEST_F(GitDraft, draftStatusWithoutServerBranchesHoldsOnlyUncommittedPaths)
{
    const QString local = dir.path() + "/local";
    GitRepository repo = GitRepository::initialize(local, "main", false);
    writeFile(local, "a.md", "a");
    repo.commitAll("a", "A", "a@example.invalid");
    repo.switchToDraft();
    writeFile(local, "b.md", "b");
    repo.commit({"b.md"}, "b", "A", "a@example.invalid");
    writeFile(local, "c.md", "c");
    const DraftStatus expected{0, 0, {"c.md"}, {"c.md"}, {"c.md"}};
    EXPECT_EQ(repo.draftStatus(), expected);
}

TEST(GitDraftIntegration, aFreshCloneOverHttpSwitchesToTheDraftAndBack)
{
    QTemporaryDir dir;
    makeBareWithCommit(dir.path() + "/srv/site.git", "main", {{"index.md", "live\n"}});
    GitHttpServer server(dir.path() + "/srv");
    server.requireCredentials("anna", "tok");
    const GitCredentials credentials{"anna", "tok"};
    const QString work = dir.path() + "/work";
    GitRepository repo = GitRepository::clone(server.url("site.git"), work, credentials);
    writeFile(work, "index.md", "my edit\n");
    repo.switchToDraft();
    EXPECT_EQ(repo.headBranch(), "entwurf");
    EXPECT_TRUE(repo.commit({"index.md"}, "Geändert: Start", "Anna", "anna@example.invalid"));
    repo.push("entwurf", "entwurf", credentials);
    repo.fetch(credentials);
    EXPECT_EQ(repo.draftStatus(), (DraftStatus{0, 1, {"index.md"}, {}}));

    // Back on the live branch and to the draft again: local work survives,
    // and the draft now tracks the server's copy.
    writeFile(work, "notiz.md", "kept\n");
    git(work, {"checkout", "-q", "main"});
    EXPECT_EQ(readFile(work, "index.md"), "live\n");
    repo.switchToDraft();
    EXPECT_EQ(readFile(work, "index.md"), "my edit\n");
    EXPECT_EQ(readFile(work, "notiz.md"), "kept\n");
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "entwurf@{upstream}"}), "origin/entwurf");
}

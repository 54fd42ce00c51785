#include "Git/GitError.h"
#include "Git/GitIndex.h"
#include "Git/GitRepository.h"
#include "Git/UntrackedLeftovers.h"

#include "Support/GitTestTools.h"

#include "GitErrorOf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;

namespace Ravelsund {
// Readable failure output for change lists.
inline void PrintTo(const FileChange &change, std::ostream *os)
{
    static const char *const kinds[] = {"added", "modified", "deleted", "renamed"};
    *os << change.path.toStdString() << " " << kinds[int(change.kind)];
    if (change.oldPath)
        *os << " from " << change.oldPath->toStdString();
}
} // namespace Ravelsund
using namespace Ravelsund::Testing;

namespace {

using Kind = FileChange::Kind;

// A working copy with one commit ("a.md", "old.md", "link-me.md") and a bare origin beside it.
class GitWorkingTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        origin = dir.path() + "/origin.git";
        makeBareWithCommit(origin, "main", {{"a.md", "a\n"}, {"old.md", "old\n"}, {"link-me.md", "x\n"}});
        work = dir.path() + "/work";
        repo = GitRepository::clone(origin, work, std::nullopt);
    }
    // Makes a commit in a second clone and pushes it to origin.
    QString commitOnServer(const QString &path, const QByteArray &content)
    {
        const QString other = dir.path() + "/other";
        if (!QDir(other).exists())
            git(dir.path(), {"clone", origin, other});
        git(other, {"pull", "--ff-only"});
        writeFile(other, path, content);
        git(other, {"add", "-A"});
        git(other, {"commit", "-m", "Server: " + path});
        git(other, {"push", "origin", "HEAD:main"});
        return git(other, {"rev-parse", "HEAD"});
    }

    QTemporaryDir dir;
    QString origin, work;
    GitRepository repo = GitRepository::initialize(dir.path() + "/unused", "main", false);
};

} // namespace

TEST_F(GitWorkingTree, changesListKindsInPathOrderAndSkipIgnoredFiles)
{
    EXPECT_TRUE(repo.changedPaths().isEmpty());
    EXPECT_TRUE(repo.changes().empty());

    writeFile(work, ".gitignore", "secret.txt\n");
    writeFile(work, "secret.txt", "pst");
    writeFile(work, "neu/tief/datei.md", "n"); // untracked inside untracked folders
    writeFile(work, "B.md", "b");              // upper case sorts before lower case
    writeFile(work, "staged.md", "1");         // staged as new, then edited again
    git(work, {"add", "staged.md"});
    writeFile(work, "staged.md", "2");
    writeFile(work, "a.md", "a changed\n"); // modified
    git(work, {"rm", "-q", "old.md"});      // deletion staged
    QFile::remove(work + "/link-me.md");    // file becomes a link: a type change
    QFile::link("a.md", work + "/link-me.md");

    const std::vector<FileChange> expected{
        {".gitignore", Kind::added, {}},        {"B.md", Kind::added, {}},
        {"a.md", Kind::modified, {}},           {"link-me.md", Kind::modified, {}},
        {"neu/tief/datei.md", Kind::added, {}}, {"old.md", Kind::deleted, {}},
        {"staged.md", Kind::added, {}},
    };
    EXPECT_EQ(repo.changes(), expected);
    EXPECT_EQ(repo.changedPaths(),
              QStringList({".gitignore", "B.md", "a.md", "link-me.md", "neu/tief/datei.md", "old.md", "staged.md"}));
    // Among given paths only: the same answers for those, nothing for an
    // ignored, unchanged or missing one, and no paths ask about none.
    EXPECT_EQ(repo.changedPaths(QStringList{"old.md", "neu/tief/datei.md", "secret.txt", "link-me.md", "fehlt.md"}),
              QStringList({"link-me.md", "neu/tief/datei.md", "old.md"}));
    EXPECT_TRUE(repo.changedPaths(QStringList{}).isEmpty());

    // A file only gone from the folder is deleted too.
    git(work, {"reset", "-q", "--hard"});
    git(work, {"clean", "-fdxq"});
    QFile::remove(work + "/a.md");
    EXPECT_EQ(repo.changes(), (std::vector<FileChange>{{"a.md", Kind::deleted, {}}}));
}

TEST_F(GitWorkingTree, aStagedRenameIsOneChangeButTwoChangedPaths)
{
    git(work, {"mv", "old.md", "new.md"});
    EXPECT_EQ(repo.changes(), (std::vector<FileChange>{{"new.md", Kind::renamed, QString("old.md")}}));
    // Without rename detection the plain path list names both sides.
    EXPECT_EQ(repo.changedPaths(), QStringList({"new.md", "old.md"}));
}

TEST_F(GitWorkingTree, commitAllStagesEverythingAndMakesRootAndEmptyCommits)
{
    GitRepository fresh = GitRepository::initialize(dir.path() + "/fresh", "main", false);
    writeFile(dir.path() + "/fresh", "x/y.md", "y");
    const GitRepository::Commit root =
        fresh.commitAll("Erster Stand\n\nMit Text", "Anna Beispiel", "anna@example.invalid");
    EXPECT_EQ(root, fresh.headCommit());
    EXPECT_EQ(root.summary, "Erster Stand");
    EXPECT_EQ(root.author, "Anna Beispiel");
    EXPECT_EQ(root.id.size(), 40);
    EXPECT_EQ(fresh.headBranch(), "main");
    EXPECT_EQ(git(dir.path() + "/fresh", {"rev-list", "--count", "HEAD"}), "1");

    writeFile(work, "neu.md", "n");
    QFile::remove(work + "/old.md");
    const auto commit = repo.commitAll("Zwei", "Anna", "anna@example.invalid");
    EXPECT_TRUE(repo.changes().empty());
    EXPECT_EQ(git(work, {"ls-tree", "--name-only", "HEAD"}), "a.md\nlink-me.md\nneu.md");

    const auto empty = repo.commitAll("Nichts", "Anna", "anna@example.invalid");
    EXPECT_NE(empty.id, commit.id);
    EXPECT_EQ(git(work, {"rev-parse", "HEAD^{tree}"}), git(work, {"rev-parse", "HEAD~1^{tree}"}));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD~1"}), commit.id);
}

// What an interrupted save left beside a file stays out of a commit of the
// whole tree; a tracked file of that form, or one with no file beside it,
// is the site's own.
TEST_F(GitWorkingTree, commitAllLeavesOutWhatAnInterruptedSaveLeft)
{
    writeFile(work, "notiz.backup", "eigene Datei\n");
    writeFile(work, "notiz", "n\n");
    git(work, {"add", "notiz.backup"});
    writeFile(work, "notiz.backup", "geändert\n");
    writeFile(work, "a.md.qWeRtY", "neuer Text\n");
    writeFile(work, "fehlt.md.AbCdEf", "nichts daneben\n");
    writeFile(work, "a.md.AbC12x", "keine sechs Buchstaben\n");
    repo.commitAll("Alles", "Anna", "anna@example.invalid");
    EXPECT_EQ(git(work, {"ls-tree", "--name-only", "HEAD"}),
              "a.md\na.md.AbC12x\nfehlt.md.AbCdEf\nlink-me.md\nnotiz\nnotiz.backup\nold.md");
    EXPECT_EQ(git(work, {"show", "HEAD:notiz.backup"}), "geändert");

    // The opening's cleanup removes the leftover and keeps the tracked file.
    EXPECT_EQ(UntrackedLeftovers::remove(work), QStringList{"a.md.qWeRtY"});
    EXPECT_TRUE(QFile::exists(work + "/notiz.backup"));
    EXPECT_TRUE(QFile::exists(work + "/fehlt.md.AbCdEf"));
}

TEST_F(GitWorkingTree, syncStateCountsBothSides)
{
    EXPECT_EQ(repo.syncState(), (GitRepository::SyncState{0, 0}));
    EXPECT_TRUE(repo.syncState().isUpToDate());
    repo.commitAll("eins", "A", "a@example.invalid");
    repo.commitAll("zwei", "A", "a@example.invalid");
    const auto ahead = repo.syncState();
    EXPECT_EQ(ahead, (GitRepository::SyncState{2, 0}));
    EXPECT_FALSE(ahead.isUpToDate());
    EXPECT_FALSE(ahead.needsMerge());

    git(work, {"reset", "-q", "--hard", "HEAD~1"});
    commitOnServer("s.md", "s");
    repo.fetch(std::nullopt);
    EXPECT_EQ(repo.syncState(), (GitRepository::SyncState{1, 1}));
    EXPECT_TRUE(repo.syncState().needsMerge());
    const GitError merge = gitErrorOf([&] { repo.fastForward(); });
    EXPECT_EQ(merge.kind(), GitError::Kind::pushRejected);
    EXPECT_EQ(merge.message(), "Lokale und Server-Änderungen müssen zusammengeführt werden");

    GitRepository fresh = GitRepository::initialize(dir.path() + "/fresh", "main", false);
    EXPECT_EQ(gitErrorOf([&] { fresh.syncState(); }).message(), "Kein Branch ausgecheckt");
    git(work, {"checkout", "-q", "-b", "lokal"});
    EXPECT_EQ(gitErrorOf([&] { repo.syncState(); }).message().left(14), "origin/lokal: ");
}

TEST_F(GitWorkingTree, fastForwardWritesTheServerContentToDisk)
{
    // Up to date and only ahead: nothing happens.
    EXPECT_NO_THROW(repo.fastForward());
    repo.commitAll("lokal", "A", "a@example.invalid");
    const QString local = repo.headCommit().id;
    EXPECT_NO_THROW(repo.fastForward());
    EXPECT_EQ(repo.headCommit().id, local);
    git(work, {"reset", "-q", "--hard", "origin/main"});

    const QString server = commitOnServer("a.md", "a from server\n");
    repo.fetch(std::nullopt);
    writeFile(work, "unrelated.md", "stays"); // untouched by the server: survives
    repo.fastForward();
    EXPECT_EQ(repo.headCommit().id, server);
    EXPECT_EQ(readFile(work, "a.md"), "a from server\n");
    EXPECT_EQ(readFile(work, "unrelated.md"), "stays");
    EXPECT_TRUE(git(work, {"reflog", "-1", "main"}).endsWith("Ravelsund: vorgespult"));

    // A local edit of a file the server changed is refused, and nothing moves.
    commitOnServer("a.md", "again\n");
    repo.fetch(std::nullopt);
    writeFile(work, "a.md", "my edit\n");
    EXPECT_EQ(gitErrorOf([&] { repo.fastForward(); }).kind(), GitError::Kind::localChanges);
    EXPECT_EQ(repo.headCommit().id, server);
    EXPECT_EQ(readFile(work, "a.md"), "my edit\n");
}

TEST_F(GitWorkingTree, aTreeWrittenFromANearTreeIsTheIndexsOwnTree)
{
    const GitOid first = repo.oid("HEAD");
    git(work, {"rm", "-q", "old.md"});
    writeFile(work, "a.md", "changed\n");
    writeFile(work, "neu/tief/b.md", "b\n");
    writeFile(work, "run.sh", "#!/bin/sh\n");
    QFile::setPermissions(work + "/run.sh", QFile::permissions(work + "/run.sh") | QFile::ExeOwner);
    repo.commitAll("zwei", "A", "a@example.invalid");
    const GitOid second = repo.oid("HEAD");
    // A file that becomes a folder.
    QFile::remove(work + "/link-me.md");
    writeFile(work, "link-me.md/drin.md", "d\n");
    repo.commitAll("drei", "A", "a@example.invalid");
    const GitOid third = repo.oid("HEAD");

    for (const auto &[from, to] : {std::pair{first, second}, std::pair{second, third}, std::pair{third, first}}) {
        const GitIndex merged = repo.mergeTrees(repo.tree(from), repo.tree(from), repo.tree(to));
        EXPECT_EQ(repo.writeTree(merged), repo.tree(to).id());
        EXPECT_EQ(repo.writeTree(merged, repo.tree(from)), repo.tree(to).id());
        EXPECT_EQ(repo.writeTree(merged, repo.tree(to)), repo.tree(to).id());
    }
}

TEST_F(GitWorkingTree, objectsReferencesAndTreeDifferences)
{
    const GitOid first = repo.oid("HEAD");
    EXPECT_EQ(first.toString(), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(gitErrorOf([&] { repo.oid("refs/heads/fehlt"); }).message().left(25), "refs/heads/fehlt auflösen");

    QDir(work).mkpath("moved");
    git(work, {"mv", "old.md", "moved/old.md"});
    writeFile(work, "a.md", "changed\n");
    writeFile(work, "z.md", "z\n");
    repo.commitAll("drei", "A", "a@example.invalid");
    const GitOid second = repo.oid("HEAD");
    EXPECT_EQ(repo.tree(second).id().toString(), git(work, {"rev-parse", "HEAD^{tree}"}));
    EXPECT_EQ(repo.changedPaths(repo.tree(first), repo.tree(second)),
              QStringList({"a.md", "moved/old.md", "old.md", "z.md"}));
    EXPECT_TRUE(repo.changedPaths(repo.tree(second), repo.tree(second)).isEmpty());
    EXPECT_EQ(repo.commitID("HEAD"), second.toString());
    EXPECT_EQ(repo.commitID("refs/heads/fehlt"), std::nullopt);
}

// The differing paths of two trees are found by walking only the folders
// that differ; they must be exactly the files real git names, in both
// directions: nested changes, whole folders added and removed, a file that
// becomes a folder and back, a mode change, and untouched folders beside.
TEST_F(GitWorkingTree, treeDifferencesAreTheFilesGitNames)
{
    for (int i = 0; i < 5; ++i)
        writeFile(work, QString("same/%1.md").arg(i), "gleich\n");
    writeFile(work, "deep/a/b/c.md", "c\n");
    writeFile(work, "deep/a/keep.md", "k\n");
    writeFile(work, "gone/x/y.md", "y\n");
    writeFile(work, "gone/z.md", "z\n");
    writeFile(work, "becomes-folder", "f\n");
    writeFile(work, "becomes-file/inner.md", "i\n");
    writeFile(work, "script.sh", "echo\n");
    repo.commitAll("vorher", "A", "a@example.invalid");
    const GitOid before = repo.oid("HEAD");

    writeFile(work, "deep/a/b/c.md", "c geändert\n");
    writeFile(work, "deep/a/neu/d.md", "d\n");
    QDir(work + "/gone").removeRecursively();
    QFile::remove(work + "/becomes-folder");
    writeFile(work, "becomes-folder/inner.md", "i\n");
    QDir(work + "/becomes-file").removeRecursively();
    writeFile(work, "becomes-file", "f\n");
    QFile(work + "/script.sh").setPermissions(QFile(work + "/script.sh").permissions() | QFile::ExeOwner);
    repo.commitAll("nachher", "A", "a@example.invalid");
    const GitOid after = repo.oid("HEAD");

    for (const auto &[from, to] : {std::pair{before, after}, std::pair{after, before}}) {
        QStringList expected =
            git(work, {"diff-tree", "-r", "--name-only", "--no-renames", from.toString(), to.toString()})
                .split('\n', Qt::SkipEmptyParts);
        expected.sort();
        EXPECT_EQ(expected.size(), 9);
        QStringList found = repo.changedPaths(repo.tree(from), repo.tree(to));
        found.sort();
        EXPECT_EQ(found, expected);
    }
}

#include "Git/GitRepository.h"

#include "Support/GitTestTools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

// A history with two branches: a merge commit made over them moves no
// reference until setHead() points the checked-out branch at it.
TEST(GitMergeCommit, isMadeAsideThenSetAsHeadWithoutTouchingTheFolder)
{
    QTemporaryDir dir;
    const QString work = dir.path();
    GitRepository repo = GitRepository::initialize(work, "main", false);
    writeFile(work, "a.md", "a\n");
    repo.commitAll("a", "A", "a@example.invalid");
    git(work, {"checkout", "-q", "-b", "seite"});
    writeFile(work, "b.md", "b\n");
    repo.commitAll("b", "A", "a@example.invalid");
    git(work, {"checkout", "-q", "main"});
    writeFile(work, "c.md", "c\n");
    repo.commitAll("c", "A", "a@example.invalid");

    const GitOid ours = repo.oid("refs/heads/main");
    const GitOid theirs = repo.oid("refs/heads/seite");
    git(work, {"merge", "-q", "--no-commit", "seite"});
    EXPECT_TRUE(repo.isInMiddleOfOperation());
    const GitOid tree = *GitOid::fromString(git(work, {"write-tree"}));
    git(work, {"merge", "--abort"});
    EXPECT_FALSE(repo.isInMiddleOfOperation());

    const GitOid merge =
        repo.createMergeCommit(tree, {ours, theirs}, "Zusammengeführt", "Bert", "bert@example.invalid");
    EXPECT_EQ(repo.oid("refs/heads/main"), ours);
    EXPECT_EQ(git(work, {"log", "-1", "--format=%P|%T|%an|%cn|%s", merge.toString()}),
              ours.toString() + " " + theirs.toString() + "|" + tree.toString() + "|Bert|Bert|Zusammengeführt");
    EXPECT_EQ(repo.commitsAhead(merge, ours), 2);
    EXPECT_EQ(repo.commitsAhead(ours, merge), 0);

    repo.setHead(merge, "Ravelsund: Abgleich");
    EXPECT_EQ(repo.oid("refs/heads/main"), merge);
    EXPECT_TRUE(git(work, {"reflog", "-1", "main"}).endsWith("Ravelsund: Abgleich"));
    EXPECT_FALSE(QFile::exists(work + "/b.md")); // only the reference moved

    // A detached HEAD moves itself, not a branch.
    git(work, {"checkout", "-q", "--detach", ours.toString()});
    repo.setHead(theirs, "x");
    EXPECT_EQ(repo.oid("HEAD"), theirs);
    EXPECT_EQ(repo.oid("refs/heads/main"), merge);
}

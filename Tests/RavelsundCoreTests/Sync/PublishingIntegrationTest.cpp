// Publishing against the loopback Git server with a second clone as the other
// editor: every row of the count table, pushes rejected and retried, the
// check before publishing (on exactly the commit that is pushed), and
// publishing the draft to the live branch.

#include "Git/GitError.h"
#include "Git/GitErrorOf.h"
#include "Sync/PublishBlocked.h"
#include "SyncFixture.h"

#include <QFile>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class PublishingIntegration : public SyncFixture
{
protected:
    // A preflight that notes what it was given and finds `problems`.
    SiteRepository::Preflight checking(std::vector<PublishProblem> problems = {}, std::function<void()> meanwhile = {})
    {
        return [this, problems, meanwhile](const QStringList &paths, const GitOid &commit, const GitTree &) {
            checked << paths;
            commits << commit.toString();
            if (meanwhile)
                meanwhile();
            return problems;
        };
    }
    SyncReport publish(std::optional<SiteRepository::Preflight> preflight)
    {
        return awaitTask(site->publish({}, {}, std::move(preflight), {}));
    }
    QString serverRef(const QString &branch) { return git(root + "/site.git", {"rev-parse", branch}); }

    // Rejects every push to the server's draft and counts the tries.
    void rejectDraftPushes()
    {
        const QString hook = root + "/site.git/hooks/pre-receive";
        writeFile(root + "/site.git/hooks", "pre-receive",
                  "#!/bin/sh\necho try >> \"$GIT_DIR/tries\"\nwhile read old new ref; do\n"
                  "  [ \"$ref\" = refs/heads/entwurf ] && { echo abgelehnt; exit 1; }\ndone\nexit 0\n");
        QFile::setPermissions(hook, QFile::permissions(hook) | QFile::ExeOwner);
    }
    int tries() { return QString::fromUtf8(readFile(root + "/site.git", "tries")).count("try"); }

    QList<QStringList> checked;
    QStringList commits;
};

TEST_F(PublishingIntegration, theCountTable)
{
    // 0 ahead, 0 behind: nothing, no check.
    SyncReport report = publish(checking());
    EXPECT_EQ(report, (SyncReport{SyncReport::Action::nothing, {}, {}, 1}));
    EXPECT_TRUE(checked.isEmpty());

    // 0 ahead, 2 behind: a fast-forward, no check.
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B2\n---\n"}});
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B3\n---\n"}});
    report = publish(checking());
    EXPECT_EQ(report.action, SyncReport::Action::fastForwarded);
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: B3\n---\n");
    EXPECT_TRUE(checked.isEmpty());

    // 1 ahead, 0 behind: checked, then pushed — the checked commit itself.
    iCommit({{"src/content/blog/a.md", "---\ntitle: Lokal\n---\n"}});
    report = publish(checking());
    EXPECT_EQ(report.action, SyncReport::Action::pushed);
    EXPECT_EQ(checked, QList<QStringList>({{"src/content/blog/a.md"}}));
    EXPECT_EQ(commits, QStringList({git(mine(), {"rev-parse", "HEAD"})}));
    EXPECT_EQ(serverRef("entwurf"), commits.first());
    EXPECT_EQ(git(mine(), {"rev-parse", "origin/entwurf"}), commits.first());

    // Ahead and behind: a squash commit on the server's commit, checked, pushed.
    checked.clear();
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B4\n---\n"}});
    iCommit({{"src/content/blog/c/index.md", "---\ntitle: C lokal\n---\n"}});
    iCommit({{"src/content/blog/a.md", "---\ntitle: Lokal 2\n---\n"}}, {}, "Zweite");
    report = publish(checking());
    EXPECT_EQ(report.action, SyncReport::Action::merged);
    EXPECT_EQ(report.attempts, 1);
    EXPECT_EQ(checked, QList<QStringList>({{"src/content/blog/a.md", "src/content/blog/c/index.md"}}));
    EXPECT_EQ(serverRef("entwurf"), git(mine(), {"rev-parse", "HEAD"}));
    EXPECT_EQ(git(mine(), {"log", "-1", "--format=%B"}), "2 Änderungen zusammengefasst\n\n- Gesichert\n- Zweite");
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: B4\n---\n");
}

TEST_F(PublishingIntegration, problemsBlockThePush)
{
    iCommit({{"src/content/blog/a.md", "---\ntitle: Kaputt\n---\n"}});
    const QString before = serverRef("entwurf");
    const PublishProblem problem{"src/content/blog/a.md", std::nullopt, "Pflichtfeld „description“ fehlt", {}};
    try {
        publish(checking({problem}));
        ADD_FAILURE() << "no PublishBlocked";
    } catch (const PublishBlocked &blocked) {
        EXPECT_EQ(blocked.problems(), std::vector<PublishProblem>{problem});
    }
    EXPECT_EQ(serverRef("entwurf"), before);
}

// The server moves while the check runs: the push is rejected, the next
// attempt merges, checks again and pushes.
TEST_F(PublishingIntegration, aRejectedPushIsMergedAndPushedAgain)
{
    iCommit({{"src/content/blog/a.md", "---\ntitle: Lokal\ndescription: Erste\n---\nText A.\n"}});
    bool moved = false;
    const SyncReport report = publish(checking({}, [&] {
        if (!std::exchange(moved, true))
            otherPushes({{"src/content/blog/b.md", "---\ntitle: Dazwischen\n---\nText B.\n"}});
    }));
    EXPECT_EQ(report.action, SyncReport::Action::merged);
    EXPECT_EQ(report.attempts, 2);
    EXPECT_EQ(checked.size(), 2);
    EXPECT_EQ(serverRef("entwurf"), git(mine(), {"rev-parse", "HEAD"}));
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: Dazwischen\n---\nText B.\n");
}

TEST_F(PublishingIntegration, threeRejectionsGiveTheThirdError)
{
    iCommit({{"src/content/blog/a.md", "---\ntitle: Lokal\n---\n"}});
    rejectDraftPushes();
    const GitError error = gitErrorOf([&] { publish(std::nullopt); });
    EXPECT_EQ(error.kind(), GitError::Kind::pushRejected);
    EXPECT_EQ(tries(), 3);
}

TEST_F(PublishingIntegration, publishingLive)
{
    iCommit({{"src/content/blog/a.md", "---\ntitle: Live\ndescription: Erste\n---\nText A.\n"}});
    const QString liveBefore = serverRef("main");

    // A problem: the server's draft is updated all the same, live stays.
    const PublishProblem problem{"src/content/blog/a.md", std::nullopt, "Fehler", {}};
    EXPECT_THROW(awaitTask(site->publishLive({}, {}, checking({problem}), {})), PublishBlocked);
    EXPECT_EQ(checked, QList<QStringList>({{"src/content/blog/a.md"}}));
    EXPECT_EQ(serverRef("main"), liveBefore);
    EXPECT_EQ(serverRef("entwurf"), git(mine(), {"rev-parse", "HEAD"}));

    // No problem: exactly the checked commit goes live.
    checked.clear();
    commits.clear();
    SyncReport report = awaitTask(site->publishLive({}, {}, checking(), {}));
    EXPECT_EQ(report.action, SyncReport::Action::pushed);
    EXPECT_EQ(serverRef("main"), commits.value(0));
    EXPECT_EQ(serverRef("main"), git(mine(), {"rev-parse", "HEAD"}));

    // Live already holds the draft: nothing is checked or pushed.
    checked.clear();
    report = awaitTask(site->publishLive({}, {}, checking(), {}));
    EXPECT_EQ(report.action, SyncReport::Action::nothing);
    EXPECT_TRUE(checked.isEmpty());
}

} // namespace

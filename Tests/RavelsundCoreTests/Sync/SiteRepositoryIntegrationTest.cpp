// Opening a site through its repository actor, with every road: a Git
// operation in progress, a server that cannot be reached or refuses, no
// origin; and the status, pull and live commit of an open site.

#include "Git/GitError.h"
#include "Git/GitErrorOf.h"
#include "Sync/SiteSync.h"
#include "Sync/UnresolvedConflicts.h"
#include "SyncFixture.h"

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class SiteRepositoryIntegration : public SyncFixture
{
protected:
    SiteRepository::Opened reopen(SiteRepository::CredentialSource source)
    {
        site.reset();
        return awaitTask(SiteRepository::open(mine(), std::move(source), s_engine, {"Ich", "ich@example.invalid"}));
    }
};

TEST_F(SiteRepositoryIntegration, openingRoads)
{
    // A merge in progress is refused before any credentials are asked for.
    git(mine(), {"checkout", "-q", "main"});
    git(mine(), {"merge", "-q", "--no-ff", "--no-commit", "origin/entwurf"});
    writeFile(mine(), ".git/MERGE_HEAD", git(mine(), {"rev-parse", "origin/entwurf"}).toUtf8() + "\n");
    int asked = 0;
    const GitError refused = gitErrorOf([&] {
        reopen([&asked] {
            ++asked;
            return std::optional<GitCredentials>();
        });
    });
    EXPECT_EQ(refused.code(), -1);
    EXPECT_TRUE(refused.message().startsWith("In diesem Ordner läuft gerade eine Git-Operation"));
    EXPECT_EQ(asked, 0);
    QFile::remove(mine() + "/.git/MERGE_HEAD");
    git(mine(), {"checkout", "-q", "entwurf"});

    // A refused sign-in ends the opening; a refused access (403) opens offline.
    server->requireCredentials("anna", "tok", true);
    const GitError unauthorised = gitErrorOf([&] {
        reopen([] { return std::optional<GitCredentials>(GitCredentials{"anna", "falsch"}); });
    });
    EXPECT_EQ(unauthorised.kind(), GitError::Kind::authentication);
    server->setForcedStatus(403);
    SiteRepository::Opened opened = reopen(credentials());
    EXPECT_TRUE(opened.offline);
    EXPECT_EQ(opened.repository->openFetchError()->kind(), GitError::Kind::forbidden);
    server->setForcedStatus(0);

    // A provider failing with a Git error counts as a failed fetch; any other error fails.
    opened = reopen(
        []() -> std::optional<GitCredentials> { throw GitError(-1, "Schlüsselbund gesperrt", GitError::Kind::other); });
    EXPECT_TRUE(opened.offline);
    EXPECT_THROW(reopen([]() -> std::optional<GitCredentials> { throw std::runtime_error("kaputt"); }),
                 std::runtime_error);

    // An unreachable server and a missing origin open offline, on the draft.
    git(mine(), {"remote", "set-url", "origin", "http://127.0.0.1:1/site.git"});
    opened = reopen(credentials());
    EXPECT_TRUE(opened.offline);
    git(mine(), {"remote", "remove", "origin"});
    opened = reopen(credentials());
    EXPECT_TRUE(opened.offline);
    EXPECT_TRUE(opened.repository->openFetchError()->message().startsWith("Remote origin"));
    EXPECT_EQ(git(mine(), {"branch", "--show-current"}), "entwurf");
}

TEST_F(SiteRepositoryIntegration, statusPullAndLiveCommit)
{
    EXPECT_EQ(awaitTask(site->liveCommitID()), git(mine(), {"rev-parse", "origin/main"}));
    EXPECT_EQ(awaitTask(site->liveBranch()), "main");
    EXPECT_EQ(awaitTask(site->pull()).kind, SiteRepository::PullResult::Kind::upToDate);

    otherPushes({{"src/content/blog/b.md", "---\ntitle: B2\n---\nText B.\n"}});
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B3\n---\nText B.\n"}});
    EXPECT_EQ(awaitTask(site->pull()),
              (SiteRepository::PullResult{SiteRepository::PullResult::Kind::fastForwarded, 2}));
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: B3\n---\nText B.\n");

    iCommit({{"src/content/blog/a.md", "---\ntitle: Lokal\n---\n"}});
    writeFile(mine(), "neu.txt", "x");
    const SiteRepository::Status status = awaitTask(site->status());
    EXPECT_EQ(status.uncommitted, QStringList({"neu.txt"}));
    EXPECT_EQ(status.unpublished, (QSet<QString>{"neu.txt", "src/content/blog/a.md"}));

    otherPushes({{"src/content/blog/c/index.md", "---\ntitle: C2\n---\n"}});
    const QString head = awaitTask(site->headCommitID());
    EXPECT_EQ(awaitTask(site->pull()).kind, SiteRepository::PullResult::Kind::needsPublish);
    EXPECT_EQ(awaitTask(site->headCommitID()), head);
}

// The branch moves only from where the merge started: when something else
// moved it meanwhile, the merge starts again from the new head and nothing
// of it is lost.
TEST_F(SiteRepositoryIntegration, aMergeStartsAgainWhenTheBranchMovedMeanwhile)
{
    otherPushes({{"src/content/blog/a.md", "---\ntitle: Server\ndescription: Erste\n---\nText A.\n"}});
    iCommit({{"src/content/blog/a.md", "---\ntitle: Lokal\ndescription: Erste\n---\nText A.\n"}});
    site.reset(); // this test drives the repository directly
    GitRepository repo = GitRepository::open(mine());
    repo.fetch(GitCredentials{"anna", "tok"});
    SiteSync sync(repo, *s_engine, GitCredentials{"anna", "tok"}, {"Ich", "ich@example.invalid"}, {}, {});
    int questions = 0;
    SyncReport report;
    sync.mergeOntoServer(report, std::nullopt, false, [&](const MergeConflict &) {
        // Another program commits on the branch while the merge asks.
        if (++questions == 1) {
            writeFile(mine(), "dazwischen.md", "x\n");
            git(mine(), {"add", "dazwischen.md"});
            git(mine(), {"commit", "-q", "-m", "Dazwischen"});
        }
        return std::optional<MergeChoice>(MergeChoice::local);
    });
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(report.resolved.size(), 1u);
    EXPECT_EQ(readFile(mine(), "dazwischen.md"), "x\n");
    EXPECT_EQ(git(mine(), {"log", "-1", "--format=%B", "entwurf"}),
              "2 Änderungen zusammengefasst\n\n- Gesichert\n- Dazwischen");
    EXPECT_EQ(git(mine(), {"rev-parse", "HEAD^"}), git(mine(), {"rev-parse", "origin/entwurf"}));
    EXPECT_TRUE(readFile(mine(), "src/content/blog/a.md").contains("title: Lokal"));
}

} // namespace

#include "Foundation/CancellationError.h"
#include "Git/GitCredentialProvider.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include "GitErrorOf.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class CountingProvider : public GitCredentialProvider
{
public:
    explicit CountingProvider(std::optional<GitCredentials> c) : m_credentials(std::move(c)) {}
    std::optional<GitCredentials> credentials(const QString &address) override
    {
        ++calls;
        addresses << address;
        return m_credentials;
    }
    int calls = 0;
    QStringList addresses;

private:
    std::optional<GitCredentials> m_credentials;
};

struct ProviderFailure : std::runtime_error
{
    ProviderFailure() : std::runtime_error("keychain locked") {}
};

class ThrowingProvider : public GitCredentialProvider
{
public:
    std::optional<GitCredentials> credentials(const QString &) override { throw ProviderFailure(); }
};

const GitCredentials right{QStringLiteral("anna"), QStringLiteral("tok-right")};
const GitCredentials wrong{QStringLiteral("anna"), QStringLiteral("tok-wrong")};

class GitTransferIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path() + "/srv";
        makeBareWithCommit(root + "/site.git", "main", {{"index.md", "# Start\n"}});
        server = std::make_unique<GitHttpServer>(root);
        server->requireCredentials("anna", "tok-right");
    }
    QString work(const QString &name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<GitHttpServer> server;
};

} // namespace

TEST_F(GitTransferIntegration, cloneFetchAndPushWithTheRightToken)
{
    CountingProvider provider(right);
    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), provider);
    EXPECT_EQ(provider.calls, 1);
    EXPECT_EQ(provider.addresses.value(0).left(server->url("site.git").size()), server->url("site.git"));
    EXPECT_EQ(readFile(work("a"), "index.md"), "# Start\n");
    EXPECT_EQ(repo.headBranch(), "main");
    EXPECT_EQ(repo.originURL(), server->url("site.git"));

    writeFile(work("a"), "neu.md", "neu\n");
    const GitRepository::Commit commit = repo.commitAll("Neu", "Anna", "anna@example.invalid");
    repo.push(right);
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "main"}), commit.id);

    // Another copy pushes a branch, then deletes it: fetch brings it, and prunes it again.
    GitRepository other = GitRepository::clone(server->url("site.git"), work("b"), right);
    other.push("main", "feature", right);
    repo.fetch(right);
    EXPECT_EQ(repo.commitID("refs/remotes/origin/feature"), commit.id);
    git(root + "/site.git", {"branch", "-D", "feature"});
    repo.fetch(right);
    EXPECT_EQ(repo.commitID("refs/remotes/origin/feature"), std::nullopt);
    EXPECT_EQ(repo.commitID("refs/remotes/origin/main"), commit.id);
}

TEST_F(GitTransferIntegration, wrongTokenIsOfferedOnceThenAuthenticationFails)
{
    CountingProvider provider(wrong);
    const GitError e = gitErrorOf([&] { GitRepository::clone(server->url("site.git"), work("a"), provider); });
    EXPECT_EQ(e.kind(), GitError::Kind::authentication);
    EXPECT_EQ(e.code(), -16);
    EXPECT_TRUE(e.message().startsWith("Klonen von " + server->url("site.git") + ": "));
    EXPECT_EQ(provider.calls, 1);
    EXPECT_EQ(server->authorizedRequests(), 1); // the credentials went out once, then the callback gave up

    const GitError none = gitErrorOf([&] { GitRepository::clone(server->url("site.git"), work("b"), std::nullopt); });
    EXPECT_EQ(none.kind(), GitError::Kind::authentication);
}

TEST_F(GitTransferIntegration, anonymousReadsNeverAskForCredentials)
{
    server->requireCredentials("anna", "tok-right", /*forReads=*/false);
    CountingProvider provider(right);
    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), provider);
    repo.fetch(provider);
    EXPECT_EQ(provider.calls, 0);
    EXPECT_EQ(server->authorizedRequests(), 0);
}

TEST_F(GitTransferIntegration, httpStatusesGiveForbiddenAndNotFound)
{
    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), right);
    server->setForcedStatus(403);
    EXPECT_EQ(gitErrorOf([&] { repo.fetch(right); }).kind(), GitError::Kind::forbidden);
    EXPECT_EQ(gitErrorOf([&] { repo.push(right); }).kind(), GitError::Kind::forbidden);
    server->setForcedStatus(404);
    EXPECT_EQ(gitErrorOf([&] { repo.fetch(right); }).kind(), GitError::Kind::notFound);
    server->setForcedStatus(0);
    EXPECT_EQ(gitErrorOf([&] { GitRepository::clone(server->url("fehlt.git"), work("b"), right); }).kind(),
              GitError::Kind::notFound);
}

TEST_F(GitTransferIntegration, refusedAndNonFastForwardPushesArePushRejected)
{
    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), right);
    const QString hook = root + "/site.git/hooks/pre-receive";
    writeFile(root + "/site.git/hooks", "pre-receive", "#!/bin/sh\necho 'nicht heute' >&2\nexit 1\n");
    QFile::setPermissions(hook, QFile::permissions(hook) | QFile::ExeOwner);
    const QString before = git(root + "/site.git", {"rev-parse", "main"});

    writeFile(work("a"), "x.md", "x");
    repo.commitAll("x", "Anna", "anna@example.invalid");
    const GitError refused = gitErrorOf([&] { repo.push(right); });
    EXPECT_EQ(refused.kind(), GitError::Kind::pushRejected);
    EXPECT_EQ(refused.code(), -11);
    EXPECT_TRUE(refused.message().startsWith("Server hat refs/heads/main abgelehnt: "))
        << refused.message().toStdString();
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "main"}), before);

    QFile::remove(hook);
    GitRepository other = GitRepository::clone(server->url("site.git"), work("b"), right);
    writeFile(work("b"), "y.md", "y");
    other.commitAll("y", "Bert", "bert@example.invalid");
    other.push("HEAD", "main", right);
    const GitError behind = gitErrorOf([&] { repo.push(right); });
    EXPECT_EQ(behind.kind(), GitError::Kind::pushRejected);
    EXPECT_EQ(behind.code(), -11);
    EXPECT_TRUE(behind.message().startsWith("Hochladen: "));
}

TEST_F(GitTransferIntegration, noCredentialsForARedirectToAnotherHost)
{
    // The origin on 127.0.0.1 sends every request on to "localhost", another host.
    GitHttpServer elsewhere(root);
    elsewhere.requireCredentials("anna", "tok-right");
    server->setRedirect(QStringLiteral("http://localhost:%1").arg(elsewhere.port()));
    CountingProvider provider(right);
    const GitError e = gitErrorOf([&] { GitRepository::clone(server->url("site.git"), work("a"), provider); });
    EXPECT_EQ(e.kind(), GitError::Kind::authentication);
    EXPECT_GT(elsewhere.requests(), 0);
    EXPECT_EQ(elsewhere.authorizedRequests(), 0);
    EXPECT_EQ(provider.calls, 0);
}

TEST_F(GitTransferIntegration, pushWithoutABranchOrOriginFailsBeforeTheServer)
{
    GitRepository fresh = GitRepository::initialize(work("fresh"), "main", false);
    fresh.setOrigin(server->url("site.git"));
    const GitError unborn = gitErrorOf([&] { fresh.push(right); });
    EXPECT_EQ(unborn.message(), "Kein Branch ausgecheckt");
    EXPECT_EQ(unborn.code(), -1);

    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), right);
    git(work("a"), {"checkout", "--detach"});
    const int before = server->requests();
    EXPECT_EQ(gitErrorOf([&] { repo.push(right); }).message(), "Kein Branch ausgecheckt");
    EXPECT_EQ(server->requests(), before);

    GitRepository lonely = GitRepository::initialize(work("lonely"), "main", false);
    const GitError noOrigin = gitErrorOf([&] { lonely.fetch(right); });
    EXPECT_TRUE(noOrigin.message().startsWith("Remote origin: "));
    EXPECT_EQ(noOrigin.kind(), GitError::Kind::other);
}

TEST_F(GitTransferIntegration, aFailingProviderAbortsTheTransferWithItsOwnError)
{
    ThrowingProvider provider;
    EXPECT_THROW(GitRepository::clone(server->url("site.git"), work("a"), provider), ProviderFailure);
}

TEST_F(GitTransferIntegration, localBareRepositoryByPathNeedsNoCredentials)
{
    GitRepository repo = GitRepository::clone(root + "/site.git", work("a"), std::nullopt);
    writeFile(work("a"), "b.md", "b");
    const auto commit = repo.commitAll("b", "Anna", "anna@example.invalid");
    repo.push("HEAD", "main", std::nullopt);
    repo.fetch(std::nullopt);
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "main"}), commit.id);
    EXPECT_TRUE(repo.syncState().isUpToDate());
}

namespace {

// Gives the right credentials and, in the same breath, requests the stop:
// the transfer is under way (connected, signed in) when the stop arrives.
class StoppingProvider : public GitCredentialProvider
{
public:
    std::optional<GitCredentials> credentials(const QString &) override
    {
        stop.request_stop();
        return right;
    }
    std::stop_source stop;
};

QStringList listing(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(folder.size());
    entries.sort();
    return entries;
}

} // namespace

TEST_F(GitTransferIntegration, aCancelledCloneStopsAndLeavesNoFolder)
{
    // Stopped before it starts: nothing is asked, nothing is made.
    CountingProvider counting(right);
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(GitRepository::clone(server->url("site.git"), work("early"), counting, early.get_token()),
                 CancellationError);
    EXPECT_EQ(counting.calls, 0);
    EXPECT_FALSE(QFileInfo::exists(work("early")));

    // Stopped in the middle: the half clone is gone, also from a folder
    // that was there (empty) before.
    for (const QString &name : {QStringLiteral("mitten"), QStringLiteral("leer")}) {
        if (name == "leer")
            QDir().mkpath(work(name));
        StoppingProvider stopping;
        EXPECT_THROW(GitRepository::clone(server->url("site.git"), work(name), stopping, stopping.stop.get_token()),
                     CancellationError)
            << name.toStdString();
        EXPECT_EQ(listing(work(name)), QStringList()) << name.toStdString();
    }
    // The same clone without a stop works.
    CountingProvider again(right);
    GitRepository::clone(server->url("site.git"), work("mitten"), again);
    EXPECT_EQ(readFile(work("mitten"), "index.md"), "# Start\n");
}

TEST_F(GitTransferIntegration, aCancelledFetchLeavesTheRepositoryAsItWas)
{
    CountingProvider provider(right);
    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), provider);
    // The server moves on: there is something to download.
    const QString other = work("other");
    git(dir.path(), {"clone", "-q", root + "/site.git", other});
    writeFile(other, "neu.md", QByteArray(200000, 'x'));
    git(other, {"add", "-A"});
    git(other, {"commit", "-q", "-m", "Neu"});
    git(other, {"push", "-q", "origin", "main"});

    const QString before = git(work("a"), {"for-each-ref"});
    const QStringList objects = listing(work("a") + "/.git/objects");
    StoppingProvider stopping;
    EXPECT_THROW(repo.fetch(stopping, stopping.stop.get_token()), CancellationError);
    EXPECT_EQ(git(work("a"), {"for-each-ref"}), before);
    EXPECT_EQ(listing(work("a") + "/.git/objects"), objects);

    CountingProvider again(right);
    repo.fetch(again);
    EXPECT_EQ(git(work("a"), {"rev-parse", "origin/main"}), git(other, {"rev-parse", "HEAD"}));
}

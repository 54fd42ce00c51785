#include "Foundation/CancellationError.h"
#include "Git/GitAccessCheck.h"
#include "Git/GitCredentialProvider.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"
#include "Git/RemoteAddress.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include "GitErrorOf.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QHostAddress>
#include <QTcpSocket>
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

// Real servers keep a connection open between requests and close it once it
// was idle for their keep-alive time, or all of them when they restart.
// Every transfer after that works at once, and each push reaches the server
// exactly once.
TEST_F(GitTransferIntegration, transfersAfterTheServerClosedIdleConnectionsOrRestarted)
{
    server->keepAlive();
    GitRepository repo = GitRepository::clone(server->url("site.git"), work("a"), right);
    GitRepository other = GitRepository::clone(server->url("site.git"), work("b"), right);
    // The server closes whatever connection waits for a next request.
    const auto afterPause = [&] { server->closeIdleConnections(); };

    afterPause();
    writeFile(work("a"), "eins.md", "eins\n");
    const GitRepository::Commit first = repo.commitAll("Eins", "Anna", "anna@example.invalid");
    EXPECT_NO_THROW(repo.push(right));
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "main"}), first.id);
    EXPECT_EQ(server->pushes(), 1);

    afterPause();
    EXPECT_NO_THROW(other.fetch(right));
    EXPECT_EQ(other.commitID("refs/remotes/origin/main"), first.id);

    // A push right after a fetch on the same repository, then a pause.
    writeFile(work("a"), "zwei.md", "zwei\n");
    const GitRepository::Commit second = repo.commitAll("Zwei", "Anna", "anna@example.invalid");
    EXPECT_NO_THROW(repo.fetch(right));
    EXPECT_NO_THROW(repo.push(right));
    afterPause();
    EXPECT_NO_THROW(repo.push(first.id, "archiv", right));
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "main"}), second.id);
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "archiv"}), first.id);
    EXPECT_EQ(server->pushes(), 3);

    server->restart();
    EXPECT_NO_THROW(repo.fetch(right));
    server->restart();
    writeFile(work("a"), "drei.md", "drei\n");
    const GitRepository::Commit third = repo.commitAll("Drei", "Anna", "anna@example.invalid");
    EXPECT_NO_THROW(repo.push(right));
    EXPECT_EQ(git(root + "/site.git", {"rev-parse", "main"}), third.id);
    EXPECT_EQ(server->pushes(), 4) << "nothing is sent twice";
}

// The test server as real ones: one connection serves request after request,
// until it was idle for the server's keep-alive time.
TEST_F(GitTransferIntegration, theServerKeepsConnectionsAliveUntilTheyWereIdle)
{
    server->keepAlive(std::chrono::milliseconds(50));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    const QByteArray request = "GET /site.git/info/refs?service=git-upload-pack HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Authorization: Basic "
                               + QByteArray("anna:tok-right").toBase64() + "\r\n\r\n";
    for (int i = 0; i < 2; ++i) {
        socket.write(request);
        // Whole once the headers and Content-Length bytes are in.
        QByteArray answer;
        const auto complete = [&answer] {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const qsizetype at = answer.toLower().indexOf("content-length:");
            const qsizetype lineEnd = answer.indexOf("\r\n", at);
            const qsizetype length = at < 0 ? 0 : answer.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong();
            return answer.size() >= end + 4 + length;
        };
        while (!complete() && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(40).toStdString();
        EXPECT_FALSE(answer.toLower().contains("connection: close"));
    }
    EXPECT_EQ(server->connections(), 1);
    // Left idle: the server closes it.
    ASSERT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    EXPECT_EQ(server->idleClosures(), 1);
}

// An origin that names its account ("http://anna@host/…", as a site with a
// fixed account has it): libgit2 would try that user with an empty password
// on its own before asking. Clone, fetch, push and the access check send no
// credential but the provider's, and the stored address keeps the account.
TEST_F(GitTransferIntegration, theAddresssUserIsNeverSentWithoutItsPassword)
{
    const QString named = QString(server->url("site.git")).replace("http://", "http://anna@");
    CountingProvider provider(right);
    GitRepository repo = GitRepository::clone(named, work("a"), provider);
    EXPECT_EQ(repo.originURL(), named);
    writeFile(work("a"), "index.md", "# Geändert\n");
    repo.commitAll("Geändert", "Anna", "anna@example.org");
    repo.fetch(provider);
    repo.push(provider);
    EXPECT_FALSE(GitAccessCheck::pushableReferences(named, right).isEmpty());

    const QByteArray stored = "Basic " + QByteArray("anna:tok-right").toBase64();
    for (const QByteArray &authorization : server->authorizations())
        EXPECT_TRUE(authorization.isEmpty() || authorization == stored)
            << QByteArray::fromBase64(authorization.mid(6)).toStdString();
    EXPECT_TRUE(server->authorizations().contains(stored));
    EXPECT_EQ(provider.calls, 3);
}

TEST(RemoteAddressForTransport, dropsOnlyTheUserNameOfHttpAddresses)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://anna@127.0.0.1:8080/site.git", "http://127.0.0.1:8080/site.git"},
        {"https://anna@git.example.org/verein/site.git", "https://git.example.org/verein/site.git"},
        {"https://git.example.org/verein/site.git", "https://git.example.org/verein/site.git"},
        // A password written in the address is used as written.
        {"https://anna:geheim@git.example.org/site.git", "https://anna:geheim@git.example.org/site.git"},
        // SSH needs its user.
        {"ssh://git@git.example.org/site.git", "ssh://git@git.example.org/site.git"},
        {"git@git.example.org:verein/site.git", "git@git.example.org:verein/site.git"},
        {"/srv/git/site.git", "/srv/git/site.git"},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(RemoteAddress::forTransport(QString::fromUtf8(address)), QString::fromUtf8(expected)) << address;
}

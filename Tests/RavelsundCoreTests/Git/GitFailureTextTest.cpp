#include "Git/GitError.h"
#include "Git/GitFailureText.h"
#include "Git/GitNetworkStream.h"
#include "Git/GitRepository.h"
#include "Git/TransportFailure.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"
#include "Support/SilentServer.h"

#include "GitErrorOf.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class GitFailureTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GitNetworkStream::limits();
        GitNetworkStream::setLimits({std::chrono::seconds(5), 1, std::chrono::seconds(1)});
        makeBareWithCommit(m_dir.filePath("srv/site.git"), "main", {{"index.md", "# Start\n"}});
    }
    void TearDown() override { GitNetworkStream::setLimits(m_saved); }

    GitError cloneFails(const QString &url)
    {
        return gitErrorOf([&] { GitRepository::clone(url, m_dir.filePath("c%1").arg(++m_clones), std::nullopt); });
    }

    QTemporaryDir m_dir;
    GitNetworkStream::Limits m_saved;
    int m_clones = 0;
};

} // namespace

// Real transfers with libgit2: what the window says (German first) and the
// detail below it, which is libgit2's line without the step before it.
TEST_F(GitFailureTexts, sayWhatHappenedInGermanWithLibgit2sLineAsDetail)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    GitHttpServer server(m_dir.filePath("srv"));
    server.requireCredentials("anna", "tok-right");
    GitHttpServer missing(m_dir.filePath("srv"));
    missing.setForcedStatus(404);
    SilentServer silent;

    struct Case
    {
        const char *name;
        QString url;
        QString text;
        QString detailStart;
    };
    const Case cases[] = {
        {"refused connection", QString("http://127.0.0.1:%1/site.git").arg(closedPort),
         TransportFailure{TransportFailure::Kind::refused}.text(), "failed to connect to 127.0.0.1"},
        {"time-out", silent.url("site.git"), TransportFailure{TransportFailure::Kind::timeout}.text(), ""},
        {"DNS failure", "http://git.nixda.invalid/site.git", TransportFailure{TransportFailure::Kind::unreachable}.text(),
         "failed to resolve address for git.nixda.invalid"},
        {"401", server.url("site.git"), "Anmeldung abgelehnt. Bitte den Zugang (Token) prüfen.", ""},
        {"404", missing.url("site.git"),
         "Der Server findet das Repository nicht (Fehler 404). Entweder stimmt die Adresse nicht, oder dein Konto hat "
         "keinen Zugriff; private Repositories erscheinen dann als „nicht gefunden“.",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GitError error = cloneFails(c.url);
        const FailureText shown = GitFailureText::of(error);
        EXPECT_EQ(shown.text, c.text) << error.message().toStdString();
        // libgit2's own line, without the German step ("Klonen von …: ").
        EXPECT_FALSE(shown.detail.isEmpty());
        EXPECT_FALSE(shown.detail.startsWith("Klonen")) << shown.detail.toStdString();
        EXPECT_TRUE(error.message().endsWith(shown.detail));
        EXPECT_TRUE(shown.detail.startsWith(c.detailStart)) << shown.detail.toStdString();
        EXPECT_EQ(shown.message(), c.text + "\n\nGenaue Meldung: " + shown.detail);
    }
}

TEST(GitFailureText, refusalsWithoutANewDetailAreTheTextAlone)
{
    const GitError rejected(-11, "Server hat refs/heads/main abgelehnt: stale info", GitError::Kind::pushRejected);
    EXPECT_EQ(GitFailureText::of(rejected).detail, QString());
    EXPECT_EQ(GitFailureText::of(rejected).message(),
              "Der Server hatte währenddessen schon wieder neuere Änderungen. Bitte noch einmal veröffentlichen.");
    // No transport failure and no refusal: the error's own German message.
    const GitError own(-1, "Kein Branch ausgecheckt", GitError::Kind::other);
    EXPECT_EQ(GitFailureText::of(own).message(), "Kein Branch ausgecheckt");
}

#include "Git/GitError.h"
#include "Git/GitRepository.h"
#include "Git/TransportFailure.h"

#include "Support/CaseLabel.h"
#include "Support/GitTestTools.h"

#include "GitErrorOf.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <git2.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

using Kind = TransportFailure::Kind;

struct Case
{
    int code;
    const char *message; // as GitError holds it: the step, ": ", libgit2's text
    std::optional<Kind> expected;
};

// libgit2's texts, with the operating system's part in English and German.
const Case cases[] = {
    {-1, "Abgleich: failed to resolve address for git.example.org: Name or service not known", Kind::unreachable},
    {-1, "Abgleich: failed to resolve address for git.example.org: Der Name oder der Dienst ist nicht bekannt",
     Kind::unreachable},
    {-1, "Hochladen: failed to connect to 10.0.0.1: Network is unreachable", Kind::unreachable},
    {-1, "Hochladen: failed to connect to 10.0.0.1: Das Netzwerk ist nicht erreichbar", Kind::unreachable},
    {-1, "Abgleich: failed to connect to 127.0.0.1: No route to host", Kind::unreachable},
    {-1, "Abgleich: failed to connect to 127.0.0.1: Connection refused", Kind::refused},
    {-1, "Abgleich: failed to connect to 127.0.0.1: Verbindungsaufbau abgelehnt", Kind::refused},
    {-1, "Abgleich: unexpected EOF", Kind::closed},
    {GIT_EEOF, "Hochladen: early EOF", Kind::closed},
    {-1, "Hochladen: could not read from socket: Connection reset by peer", Kind::closed},
    {-1, "Hochladen: could not read from socket: Die Verbindung wurde vom Kommunikationspartner zurückgesetzt",
     Kind::closed},
    {-1, "Hochladen: could not write to socket: Broken pipe", Kind::closed},
    {-1, "Abgleich: failed to connect to 192.0.2.1: Connection timed out", Kind::timeout},
    {-1, "Abgleich: failed to connect to 192.0.2.1: Die Wartezeit für die Verbindung ist abgelaufen", Kind::timeout},
    {-1, "Abgleich: Zeitüberschreitung: der Server hat 30 s lang nichts gesendet", Kind::timeout},
    {-1, "Abrufen: Server antwortet nicht", Kind::timeout},
    {GIT_ECERTIFICATE, "Klonen von https://git.example.org/a/b: the SSL certificate is invalid", Kind::tls},
    {-1, "Abgleich: SSL error: error:0A000086:SSL routines::certificate verify failed", Kind::tls},
    // The server answered: no transport failure.
    {-1, "Abgleich: unexpected http status code: 500", std::nullopt},
    {-1, "Commit lesen: object not found - no match for id", std::nullopt},
    // An address in the step says nothing about the transport.
    {-1, "Klonen von https://tls.example.org/ssl-refused: reference 'refs/heads/main' not found", std::nullopt},
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << caseLabel(QString::fromUtf8(c.message));
}

class TransportFailureTexts : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(TransportFailureTexts, areReadFromLibgit2sText)
{
    const Case c = GetParam();
    const GitError error(c.code, QString::fromUtf8(c.message), GitError::Kind::other);
    const std::optional<TransportFailure> failure = TransportFailure::of(error);
    ASSERT_EQ(failure.has_value(), c.expected.has_value()) << c.message;
    if (failure) {
        EXPECT_EQ(failure->kind, *c.expected) << c.message;
        EXPECT_FALSE(failure->text().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TransportFailureTexts, ::testing::ValuesIn(cases));

TEST(TransportFailure, everyKindHasItsOwnGermanTextAndRefusalsAreNone)
{
    QStringList texts;
    for (Kind kind : {Kind::unreachable, Kind::refused, Kind::closed, Kind::timeout, Kind::tls})
        texts << TransportFailure{kind}.text();
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), 5);
    EXPECT_TRUE(texts[0].startsWith("Server nicht erreichbar"));
    // The server refused the account: that is the server's answer.
    EXPECT_FALSE(TransportFailure::of(GitError(GIT_EAUTH, "Abgleich: too many redirects or authentication replays",
                                               GitError::Kind::authentication)));
}

// A real transfer to a port where nobody listens, in whatever language the
// system speaks.
TEST(TransportFailure, aRefusedConnectionIsRecognised)
{
    QTemporaryDir dir;
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const GitError error = gitErrorOf([&] {
        GitRepository::clone(QStringLiteral("http://127.0.0.1:%1/site.git").arg(port), dir.path() + "/a",
                             std::nullopt);
    });
    const std::optional<TransportFailure> failure = TransportFailure::of(error);
    ASSERT_TRUE(failure) << error.message().toStdString();
    // Without the system's reason in the text, a refusal reads as unreachable.
    EXPECT_TRUE(failure->kind == Kind::refused || failure->kind == Kind::unreachable) << error.message().toStdString();
}

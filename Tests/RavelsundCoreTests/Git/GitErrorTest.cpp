#include "Git/GitError.h"
#include "Git/Git.h"

#include "Support/CaseLabel.h"

#include <git2.h>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

struct KindCase
{
    int code;
    const char *text;
    GitError::Kind kind;
    friend void PrintTo(const KindCase &c, std::ostream *os) { *os << c.code << " " << caseLabel(c.text); }
};

class GitErrorKind : public ::testing::TestWithParam<KindCase>
{
};

GitError caught(int code, const char *libgit2Text, const QString &step = QStringLiteral("Schritt"))
{
    Git::ensureInitialized();
    if (libgit2Text)
        git_error_set_str(GIT_ERROR_NET, libgit2Text);
    else
        git_error_clear();
    try {
        GitError::check(code, step);
    } catch (const GitError &e) {
        return e;
    }
    ADD_FAILURE() << "no error thrown for " << code;
    return GitError(0, {}, GitError::Kind::other);
}

} // namespace

TEST_P(GitErrorKind, kindFromCodeThenHttpText)
{
    const KindCase c = GetParam();
    const GitError e = caught(c.code, c.text);
    EXPECT_EQ(e.kind(), c.kind) << c.code << " " << c.text;
    EXPECT_EQ(e.code(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GitErrorKind,
    ::testing::Values(KindCase{GIT_EAUTH, "unexpected http status code: 403", GitError::Kind::authentication},
                      KindCase{GIT_ECONFLICT, "1 conflict prevents checkout", GitError::Kind::localChanges},
                      KindCase{GIT_ENONFASTFORWARD, "cannot push non-fastforwardable reference",
                               GitError::Kind::pushRejected},
                      KindCase{GIT_EUNMERGED, "unmerged", GitError::Kind::pushRejected},
                      KindCase{-1, "unexpected http Status Code: 404", GitError::Kind::notFound},
                      KindCase{-1, "status code: 404 after status code: 403", GitError::Kind::forbidden},
                      KindCase{-1, "unexpected http status code: 403", GitError::Kind::forbidden},
                      KindCase{GIT_ENOTFOUND, "remote 'origin' does not exist", GitError::Kind::other}));

TEST(GitError, nonNegativeResultsPassAndMessagesAreBuiltFromStepAndText)
{
    for (int code : {0, 1, 42})
        EXPECT_NO_THROW(GitError::check(code, QStringLiteral("x")));

    EXPECT_EQ(caught(-1, nullptr, QStringLiteral("Index")).message(), QStringLiteral("Index: unbekannt"));
    const GitError e = caught(-1, "failed to resolve address", QStringLiteral("Abgleich"));
    EXPECT_EQ(e.message(), QStringLiteral("Abgleich: failed to resolve address"));
    EXPECT_EQ(e.description(), QStringLiteral("libgit2 (-1): Abgleich: failed to resolve address"));
    EXPECT_EQ(GitError(-11, QStringLiteral("M"), GitError::Kind::pushRejected).description(),
              QStringLiteral("libgit2 (-11): M"));
}

TEST(GitError, tokenInAQuotedAddressNeverReachesTheMessage)
{
    const GitError e = caught(-1, "cannot reach https://anna:ghp_secret@example.com/site.git");
    EXPECT_FALSE(e.message().contains(QLatin1String("ghp_secret")));
    EXPECT_TRUE(e.message().contains(QLatin1String("https://example.com/site.git")));
}

TEST(Git, versionAndFeaturesComeFromTheLinkedLibrary)
{
    int major = 0, minor = 0, rev = 0;
    git_libgit2_version(&major, &minor, &rev);
    EXPECT_EQ(Git::version(), QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(rev));
    EXPECT_TRUE(Git::features().contains(Git::Features::https));
    EXPECT_EQ((Git::Features{Git::Features::threads, Git::Features::ssh}).rawValue, 5);
}

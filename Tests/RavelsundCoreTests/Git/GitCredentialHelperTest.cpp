#include "Git/GitCredentialHelper.h"

#include "Support/ProcessGone.h"
#include "Support/RunUntil.h"
#include "Support/TemporaryGitHome.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Ravelsund;
namespace Helper = Ravelsund::GitCredentialHelper;

namespace {

struct RequestCase
{
    QString url;
    std::optional<GitCredentials> credentials;
    std::optional<QString> text;
    friend void PrintTo(const RequestCase &c, std::ostream *os)
    {
        *os << c.url.toStdString();
        if (c.credentials)
            *os << " as " << c.credentials->username.toStdString();
    }
};

class GitCredentialHelperRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(GitCredentialHelperRequest, BuildsProtocolText)
{
    const auto &c = GetParam();
    EXPECT_EQ(Helper::request(c.url, c.credentials), c.text);
}

const GitCredentials bob{"bob", "t0k"};

INSTANTIATE_TEST_SUITE_P(
    Cases, GitCredentialHelperRequest,
    ::testing::Values(
        RequestCase{"https://git.example.org/a/b.git", std::nullopt, "url=https://git.example.org/a/b.git\n\n"},
        RequestCase{"https://ann:pw@git.example.org/a", std::nullopt, "url=https://ann@git.example.org/a\n\n"},
        RequestCase{"https://ann:pw@git.example.org/a", bob,
                    "url=https://git.example.org/a\nusername=bob\npassword=t0k\n\n"},
        RequestCase{"HTTP://localhost:3000/x", std::nullopt, "url=http://localhost:3000/x\n\n"},
        RequestCase{"ssh://git@git.example.org/a.git", std::nullopt, std::nullopt},
        RequestCase{"git@git.example.org:a/b.git", std::nullopt, std::nullopt},
        RequestCase{"https://git.example.org/a\nhost=evil", std::nullopt, std::nullopt},
        RequestCase{"https://git.example.org/a", GitCredentials{"bob", "t\nk"}, std::nullopt},
        RequestCase{"https:///nohost", std::nullopt, std::nullopt}));

} // namespace

TEST(GitCredentialHelper, ParsesAnswers)
{
    const auto parsed = Helper::parse("username=ann\r\npassword=a=b=c\r\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->username, "ann");
    EXPECT_EQ(parsed->token, "a=b=c");
    EXPECT_EQ(Helper::parse("username=ann\rpassword=x\r")->token, "x");
    EXPECT_EQ(Helper::parse(QString("username=\u2028password=p\u2029"))->username, "");
    EXPECT_EQ(Helper::parse("username=a\npassword=1\npassword=2\n")->token, "2");
    EXPECT_FALSE(Helper::parse("username=ann\npassword=\n"));
    EXPECT_FALSE(Helper::parse("password=p\n"));
    EXPECT_FALSE(Helper::parse("username ann\npassword p\n"));
}

TEST(GitCredentialHelper, AddressHelpers)
{
    EXPECT_EQ(Helper::serverURL("https://u:p@Git.Example.org/a/b?q=1#f"), "https://Git.Example.org/");
    EXPECT_EQ(Helper::serverURL("http://host:8080/x"), "http://host:8080/");
    EXPECT_FALSE(Helper::serverURL("ftp://host/x"));
    EXPECT_EQ(Helper::user("https://ann@host/x"), "ann");
    EXPECT_FALSE(Helper::user("https://host/x"));
    EXPECT_FALSE(Helper::user("ssh://ann@host/x"));
    EXPECT_EQ(Helper::withUser("https://ann:pw@host/x", QString("bob")), "https://bob@host/x");
    EXPECT_EQ(Helper::withUser("https://ann:pw@host/x", QString()), "https://host/x");
    EXPECT_EQ(Helper::withUser("https://ann@host/x", std::nullopt), "https://host/x");
    EXPECT_FALSE(Helper::withUser("ftp://host/x", QString("bob")));
}

TEST(GitCredentialHelperIntegration, FillsApprovesAndRejectsThroughRealGit)
{
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper("helper.sh", "username=alice\\npassword=from-helper\\n")});

    const auto filled = QCoro::waitFor(Helper::fill("https://git.example.org/site.git", home.path()));
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->username, "alice");
    EXPECT_EQ(filled->token, "from-helper");

    QCoro::waitFor(Helper::reject({"alice", "from-helper"}, "https://git.example.org/site.git"));
    QCoro::waitFor(Helper::approve({"carol", "app-token"}, "https://git.example.org/site.git"));
    const QStringList record = home.recorded();
    ASSERT_EQ(record.size(), 3) << record.join('|').toStdString();
    EXPECT_TRUE(record[0].startsWith("get user= "));
    EXPECT_EQ(record[1], "erase user=alice pass=" + TemporaryGitHome::hashOf("from-helper"));
    EXPECT_EQ(record[2], "store user=carol pass=" + TemporaryGitHome::hashOf("app-token"));

    // Addresses git must never see: nothing runs.
    EXPECT_FALSE(QCoro::waitFor(Helper::fill("git@git.example.org:site.git")));
    EXPECT_EQ(home.recorded().size(), 3);
}

TEST(GitCredentialHelperIntegration, FailingOrHangingHelpersGiveNothing)
{
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper("fails.sh", "", "echo 'Schlüsselbund gesperrt' >&2; exit 1")});
    EXPECT_FALSE(QCoro::waitFor(Helper::fill("https://git.example.org/x")));
    // What the helper and git said is kept for the caller.
    const auto failed = QCoro::waitFor(Helper::run("fill", *Helper::request("https://git.example.org/x", std::nullopt)));
    EXPECT_NE(failed.status, 0);
    EXPECT_TRUE(failed.errorOutput.contains(u"Schlüsselbund gesperrt")) << failed.errorOutput.toStdString();
    EXPECT_TRUE(failed.output.isEmpty());

    // A helper that hangs and ignores SIGTERM ends with git at the time-out.
    const QString pidFile = home.path() + QStringLiteral("/helper.pid");
    home.setHelpers({home.writeHelper(
        "hangs.sh", "username=a\\npassword=b\\n",
        QStringLiteral("[ \"$1\" = get ] && { trap '' TERM; echo $$ > %1; exec sleep 30; }").arg(pidFile))});
    const auto request = Helper::request("https://git.example.org/x", std::nullopt);
    const auto result = Helper::runBlocking("fill", *request, std::chrono::seconds(2));
    EXPECT_NE(result.status, 0);
    EXPECT_FALSE(Helper::parse(result.output));
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t helper = pid_t(pid.readAll().trimmed().toInt());
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(helper); }, 2000)) << "the helper kept running";
}

TEST(GitCredentialHelperIntegration, SharesOnlyWhenHelpersHoldNoOtherAccount)
{
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper("helper.sh", "username=alice\\npassword=x\\n")});
    EXPECT_FALSE(QCoro::waitFor(Helper::share({"bob", "t"}, "https://git.example.org/a/b")));
    EXPECT_FALSE(home.recorded().join('|').contains("store"));
    EXPECT_TRUE(QCoro::waitFor(Helper::share({"alice", "new"}, "https://git.example.org/a/b")));
    EXPECT_TRUE(home.recorded().last().startsWith("store user=alice"));

    home.setHelpers({home.writeHelper("empty.sh", "")});
    EXPECT_TRUE(QCoro::waitFor(Helper::share({"bob", "t"}, "https://git.example.org/a/b")));
    EXPECT_TRUE(home.recorded().last().startsWith("store user=bob"));
}

TEST(GitCredentialHelperIntegration, NeverHandsTokensToThePlainTextStore)
{
    TemporaryGitHome home;
    home.setHelpers({"store"});
    EXPECT_TRUE(Helper::usesPlainTextStore());
    QCoro::waitFor(Helper::approve({"bob", "secret"}, "https://git.example.org/a"));
    EXPECT_FALSE(QCoro::waitFor(Helper::share({"bob", "secret"}, "https://git.example.org/a")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/.git-credentials"));

    home.setHelpers({"cache --timeout=60"});
    EXPECT_FALSE(Helper::usesPlainTextStore());
}

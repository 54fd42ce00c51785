#include "Hosting/BuildStatus.h"
#include "Hosting/GitHubRepoCheck.h"
#include "Support/AwaitTask.h"
#include "Support/FakeGitHub.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Result = GitHubRepoCheck::Result;
using Diagnosis = GitHubRepoCheck::PushDiagnosis;

TEST(GitHubRepoCheck, ReadsRepositoryNames)
{
    const QUrl api("https://api.github.com/");
    for (const char *text : {"team/site", "  https://github.com/team/site.git \n", "https://GitHub.com/team/site/",
                             "https://github.com/team/site/tree/main/src", "team/site.git"}) {
        const auto check = GitHubRepoCheck::make(QString::fromUtf8(text), api, nullptr);
        ASSERT_TRUE(check) << text;
        EXPECT_EQ(check->fullName(), "team/site") << text;
        EXPECT_EQ(check->cloneURL(), "https://github.com/team/site.git");
    }
    for (const char *text : {"team", "a/b/c", "team/.git", "https://gitlab.com/team/site",
                             "https://gist.github.com/team/site", "https://github.com/team", ""})
        EXPECT_FALSE(GitHubRepoCheck::make(QString::fromUtf8(text), api, nullptr)) << text;

    EXPECT_TRUE(GitHubRepoCheck::isOrgRestriction(R"({"message":"the org has enabled oauth app access restrictions"})"));
    EXPECT_FALSE(GitHubRepoCheck::isOrgRestriction(R"({"message":"Not Found"})"));
    EXPECT_FALSE(GitHubRepoCheck::isOrgRestriction("OAuth App access restrictions"));
    EXPECT_TRUE(GitHubRepoCheck::canPush(R"({"permissions":{"push":true}})"));
    for (const char *body : {R"({"permissions":{"push":"true"}})", R"({"permissions":true})", "[]", "<html>"})
        EXPECT_FALSE(GitHubRepoCheck::canPush(body)) << body;
}

namespace {

struct RepoCheckFixture : ::testing::Test
{
    FakeGitHub github;
    QNetworkAccessManager session;

    RepoCheckFixture()
    {
        github.addAccount("writer", {"anna", 1, {}});
        github.addAccount("reader", {"bo", 2, {}});
        github.addRepository({"team", "empty", true, {{"writer", true}}, 0, false});
        github.addRepository({"team", "site", true, {{"writer", true}, {"reader", false}}, 3, false});
        github.addRepository({"locked", "public", false, {{"writer", true}}, 1, true});
        github.addRepository({"locked", "private", true, {{"writer", true}}, 1, true});
    }
    GitHubRepoCheck check(const char *name) { return *GitHubRepoCheck::make(name, github.apiBase(), &session); }
    Result run(const char *name, const char *token) { return awaitTask(check(name).run(token)); }
    Diagnosis diagnose(const char *name, const char *token) { return awaitTask(check(name).pushDiagnosis(token)); }
};

} // namespace

TEST_F(RepoCheckFixture, UploadCheck)
{
    EXPECT_EQ(run("team/empty", "writer"), Result::ready);
    EXPECT_EQ(run("team/site", "writer"), Result::notEmpty);
    const RecordedRequest &branches = github.api().requests().last();
    EXPECT_EQ(branches.path(), "/repos/team/site/branches");
    EXPECT_EQ(branches.url.query(), "per_page=1");
    EXPECT_EQ(branches.header("authorization"), "Bearer writer");
    EXPECT_EQ(branches.header("x-github-api-version"), "2022-11-28");

    // Visible without push permission, the organisation does not block the app (probe 404): read only.
    EXPECT_EQ(run("team/site", "reader"), Result::readOnly);
    EXPECT_EQ(github.api().requests().last().path(), "/user/memberships/orgs/team");
    EXPECT_EQ(run("locked/public", "writer"), Result::orgRestricted);
    // 404 is "not visible" at once, without a probe.
    const qsizetype before = github.api().requests().size();
    EXPECT_EQ(run("locked/private", "writer"), Result::notVisible);
    EXPECT_EQ(github.api().requests().size(), before + 1);

    github.override("/repos/team/direct",
                    FakeResponse::json(403, R"({"message":"Organization has enabled OAuth App access restrictions"})"));
    EXPECT_EQ(run("team/direct", "writer"), Result::orgRestricted);
}

TEST_F(RepoCheckFixture, DiagnosisAfterARefusedPush)
{
    EXPECT_EQ(diagnose("team/site", "writer"), Diagnosis::unknown);
    EXPECT_EQ(diagnose("team/site", "reader"), Diagnosis::readOnly);
    EXPECT_EQ(diagnose("locked/public", "writer"), Diagnosis::orgRestricted);
    // After a 404 the diagnosis probes the organisation first.
    EXPECT_EQ(diagnose("locked/private", "writer"), Diagnosis::orgRestricted);
    EXPECT_EQ(diagnose("team/missing", "writer"), Diagnosis::notVisible);
}

TEST_F(RepoCheckFixture, FailuresAndRateLimits)
{
    // A revoked token: 401 from both operations.
    for (int i = 0; i < 2; ++i) {
        try {
            i == 0 ? (void)run("team/site", "revoked") : (void)diagnose("team/site", "revoked");
            FAIL();
        } catch (const BuildStatus::HostError &error) {
            EXPECT_EQ(error, BuildStatus::HostError::http(401));
        }
    }
    github.override("/repos/team/forbidden", FakeResponse::json(403, R"({"message":"Must have admin rights"})"));
    EXPECT_THROW(run("team/forbidden", "writer"), BuildStatus::HostError);
    github.override("/repos/team/site/branches", FakeResponse::json(500, R"({"message":"Server Error"})"));
    try {
        run("team/site", "writer");
        FAIL();
    } catch (const BuildStatus::HostError &error) {
        EXPECT_EQ(error, BuildStatus::HostError::http(500));
    }

    // GitHub's rate limit is no "read only" and no "not visible".
    github.rateLimit = FakeGitHub::RateLimit::secondary;
    try {
        diagnose("team/site", "writer");
        FAIL();
    } catch (const BuildStatus::HostError &error) {
        EXPECT_EQ(error.kind(), BuildStatus::HostError::Kind::rateLimited);
    }
}

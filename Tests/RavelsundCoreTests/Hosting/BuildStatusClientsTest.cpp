#include "Hosting/GitHubBuildStatusClient.h"
#include "Hosting/GiteaBuildStatusClient.h"
#include "Hosting/HttpTransportError.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Support/AwaitTask.h"
#include "Support/FakeGitHub.h"
#include "Support/FakeGitea.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using State = BuildStatus::State;

namespace {

const QString sha = QStringLiteral("9fceb02d0ae598e95dc970b74767f19372d61af8");

struct GitHubBuildStatusFixture : ::testing::Test
{
    FakeGitHub github;
    QNetworkAccessManager session;
    GitHubBuildStatusClient client =
        *GitHubBuildStatusClient::make(QStringLiteral("https://github.com/team/site.git"), github.apiBase());

    GitHubBuildStatusFixture() { github.addAccount(QStringLiteral("ghu_token"), {"anna", 1, "Anna"}); }

    BuildStatus status(std::optional<QString> token = QStringLiteral("ghu_token"))
    {
        return awaitTask(client.status(sha, token, &session));
    }
    template <class E> E failure(std::optional<QString> token = QStringLiteral("ghu_token"))
    {
        try {
            status(token);
        } catch (const E &error) {
            return error;
        }
        ADD_FAILURE() << "no failure";
        throw std::logic_error("no failure");
    }
};

} // namespace

TEST_F(GitHubBuildStatusFixture, CheckRunsThenStatusesWithGitHubHeaders)
{
    github.setCheckRuns("team/site", sha, R"({"total_count":1,"check_runs":[
        {"name":"build","status":"completed","conclusion":"success","html_url":"https://github.com/team/site/runs/1"}]})");
    github.setCommitStatus("team/site", sha, R"({"state":"failure","sha":"x","total_count":1,"statuses":[
        {"context":"netlify","state":"failure","description":"Deploy failed","target_url":"https://app.netlify.com/d/1"}]})");

    const BuildStatus result = status();
    EXPECT_EQ(result.state, State::failure);
    ASSERT_EQ(result.checks.size(), 2);
    EXPECT_EQ(result.checks[0].name, "build");
    EXPECT_EQ(result.checks[1].name, "netlify");
    EXPECT_EQ(result.logURL(), QUrl("https://app.netlify.com/d/1"));
    EXPECT_EQ(result.failureText(), QStringLiteral("netlify: Deploy failed"));

    const auto &requests = github.api().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].url.path(), "/repos/team/site/commits/" + sha + "/check-runs");
    EXPECT_EQ(requests[0].url.query(), "per_page=100");
    EXPECT_EQ(requests[1].url.path(), "/repos/team/site/commits/" + sha + "/status");
    for (const RecordedRequest &r : requests) {
        EXPECT_EQ(r.header("accept"), "application/vnd.github+json");
        EXPECT_EQ(r.header("x-github-api-version"), "2022-11-28");
        EXPECT_EQ(r.header("authorization"), "Bearer ghu_token");
    }
}

TEST_F(GitHubBuildStatusFixture, NothingReportedAndNoTokenSendsNoAuthorization)
{
    github.setCheckRuns("team/site", sha, R"({"total_count":0,"check_runs":[]})");
    github.setCommitStatus("team/site", sha, R"({"state":"pending","total_count":0,"statuses":[]})");
    for (const std::optional<QString> &token : {std::optional<QString>(), std::optional<QString>(QString())}) {
        github.api().clearRequests();
        EXPECT_EQ(status(token), BuildStatus());
        ASSERT_EQ(github.api().requests().size(), 2);
        for (const RecordedRequest &r : github.api().requests())
            EXPECT_FALSE(r.hasHeader("authorization"));
    }
}

TEST_F(GitHubBuildStatusFixture, HttpFailures)
{
    // 403 on the check runs: the missing "Checks" permission, no second request.
    github.override("/repos/team/site/commits/" + sha + "/check-runs",
                    FakeResponse::json(403, R"({"message":"Resource not accessible by integration"})"));
    EXPECT_EQ(failure<BuildStatus::HostError>(), BuildStatus::HostError::missingPermission("Checks"));
    EXPECT_EQ(github.api().requests().size(), 1);

    github.override("/repos/team/site/commits/" + sha + "/check-runs", FakeResponse::json(200, R"({"check_runs":[]})"));
    github.override("/repos/team/site/commits/" + sha + "/status",
                    FakeResponse::json(403, R"({"message":"Resource not accessible by integration"})"));
    EXPECT_EQ(failure<BuildStatus::HostError>(), BuildStatus::HostError::missingPermission("Commit statuses"));

    const std::vector<std::pair<int, QString>> statuses = {
        {404, "Repository oder Commit beim Git-Host nicht gefunden"},
        {204, "Git-Host antwortet mit HTTP 204"},
        {401, "Der Git-Host verweigert den Build-Status (Token ohne Leserecht?)"},
    };
    for (const auto &[code, text] : statuses) {
        github.override("/repos/team/site/commits/" + sha + "/check-runs", FakeResponse::json(code, code == 204 ? "" : "{}"));
        const BuildStatus::HostError error = failure<BuildStatus::HostError>();
        EXPECT_EQ(error, BuildStatus::HostError::http(code));
        EXPECT_EQ(error.message(), text);
    }
}

// A rate limit is no missing permission: it is named as such, and the
// client stops asking until its end.
TEST_F(GitHubBuildStatusFixture, RateLimitIsReportedAndBacksOff)
{
    for (const FakeGitHub::RateLimit limit : {FakeGitHub::RateLimit::primary, FakeGitHub::RateLimit::secondary}) {
        FakeGitHub fresh;
        fresh.rateLimit = limit;
        const auto limited =
            *GitHubBuildStatusClient::make(QStringLiteral("https://github.com/team/site"), fresh.apiBase());
        const QDateTime before = QDateTime::currentDateTimeUtc();
        BuildStatus::HostError first = BuildStatus::HostError::unexpectedResponse();
        try {
            awaitTask(limited.status(sha, QStringLiteral("ghu_token"), &session));
            FAIL();
        } catch (const BuildStatus::HostError &error) {
            first = error;
        }
        EXPECT_EQ(first.kind(), BuildStatus::HostError::Kind::rateLimited);
        EXPECT_TRUE(first.message().contains("Anfragelimit")) << first.message().toStdString();
        EXPECT_GE(first.retryAt(), before.addSecs(limit == FakeGitHub::RateLimit::primary ? 1700 : 110));
        EXPECT_EQ(fresh.api().requests().size(), 1);

        // The next poll fails the same way without asking GitHub.
        try {
            awaitTask(limited.status(sha, QStringLiteral("ghu_token"), &session));
            FAIL();
        } catch (const BuildStatus::HostError &error) {
            EXPECT_EQ(error.kind(), BuildStatus::HostError::Kind::rateLimited);
            EXPECT_EQ(error.retryAt(), first.retryAt());
        }
        EXPECT_EQ(fresh.api().requests().size(), 1);
    }
}

TEST(GiteaBuildStatus, CombinedStatusWithGiteaToken)
{
    FakeGitea gitea(QStringLiteral("/gitea"));
    QNetworkAccessManager session;
    gitea.addToken("gitea-token", "anna");
    gitea.setCommitStatus("team/site", sha, R"({"state":"pending","sha":"x","total_count":2,"statuses":[
        {"id":1,"status":"success","context":"build","description":"ok","target_url":"http://ci/1"},
        {"id":2,"status":"pending","context":"deploy","description":"","target_url":""}]})");
    const auto client = GiteaBuildStatusClient::make(gitea.serverAddress() + "/team/site.git");
    ASSERT_TRUE(client);

    const BuildStatus status = awaitTask(client->status(sha, QStringLiteral("gitea-token"), &session));
    EXPECT_EQ(status.state, State::running);
    EXPECT_EQ(status.checks.size(), 2);
    const RecordedRequest &request = gitea.server().requests().last();
    EXPECT_EQ(request.url.path(), "/gitea/api/v1/repos/team/site/commits/" + sha + "/status");
    EXPECT_EQ(request.url.query(), "limit=50");
    EXPECT_EQ(request.header("authorization"), "token gitea-token");
    EXPECT_EQ(request.header("accept"), "application/json");

    // A refused token is a refused build status (401 and 403 alike).
    try {
        awaitTask(client->status(sha, QStringLiteral("wrong"), &session));
        FAIL();
    } catch (const BuildStatus::HostError &error) {
        EXPECT_EQ(error, BuildStatus::HostError::http(401));
    }
}

TEST(GiteaBuildStatus, TransportFailuresAndPlainHttpTokens)
{
    QNetworkAccessManager session;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    const auto unreachable = GiteaBuildStatusClient::make(QStringLiteral("http://127.0.0.1:%1/team/site").arg(port));
    EXPECT_THROW(awaitTask(unreachable->status(sha, std::nullopt, &session)), HttpTransportError);

    // A token never goes over plain http to another computer: refused before
    // anything is sent.
    const auto remote = GiteaBuildStatusClient::make(QStringLiteral("http://git.example.invalid/team/site"));
    EXPECT_THROW(awaitTask(remote->status(sha, QStringLiteral("gitea-token"), &session)), InsecureTokenAddressError);
}

#include "Foundation/CancellationError.h"
#include "Hosting/GitHubDeviceFlow.h"
#include "Hosting/HttpExchange.h"
#include "ProjectModel/JSONValue.h"
#include "Support/AwaitTask.h"
#include "Support/FakeGitHub.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using FlowError = GitHubDeviceFlow::FlowError;
using namespace std::chrono_literals;

namespace {

struct DeviceFlowFixture : ::testing::Test
{
    FakeGitHub github;
    QNetworkAccessManager session;
    GitHubDeviceFlow flow{github.clientID, &session, github.webBase()};
    // The waits between polls, recorded instead of slept.
    std::vector<std::chrono::milliseconds> waits;
    GitHubDeviceFlow::Sleeper recordWait = [this](std::chrono::milliseconds d, std::stop_token) -> QCoro::Task<> {
        waits.push_back(d);
        co_return;
    };

    GitHubDeviceFlow::Code freshCode(int interval = 5)
    {
        return GitHubDeviceFlow::Code{"dev", "WDJB-MJHT", QUrl("https://github.com/login/device"),
                                      QDateTime::currentDateTimeUtc().addSecs(900), interval};
    }
    FlowError flowError(QCoro::Task<GitHubDeviceFlow::Token> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const FlowError &error) {
            return error;
        }
        ADD_FAILURE() << "no FlowError";
        return FlowError::denied();
    }
};

} // namespace

TEST_F(DeviceFlowFixture, RequestsACode)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const GitHubDeviceFlow::Code code = awaitTask(flow.requestCode());
    EXPECT_EQ(code.deviceCode, "3584d83530557fdd1f46af8289938c8ef79f9dc5");
    EXPECT_EQ(code.userCode, "WDJB-MJHT");
    EXPECT_EQ(code.verificationURI, QUrl("https://github.com/login/device"));
    EXPECT_EQ(code.interval, 5);
    EXPECT_GE(code.expiresAt, before.addSecs(899));

    const RecordedRequest &request = github.web().requests().last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), "/login/device/code");
    EXPECT_EQ(request.body, "client_id=" + github.clientID.toUtf8() + "&scope=repo%20workflow");
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");

    // Without "expires_in" and "interval": 900 seconds and 5 seconds.
    github.deviceCodeAnswer = R"({"device_code":"d","user_code":"U","verification_uri":"https://github.com/login/device"})";
    const QDateTime arrival = QDateTime::currentDateTimeUtc();
    const GitHubDeviceFlow::Code defaults = awaitTask(flow.requestCode());
    EXPECT_EQ(defaults.interval, 5);
    EXPECT_GE(defaults.expiresAt, arrival.addSecs(900));
    EXPECT_LE(defaults.expiresAt, QDateTime::currentDateTimeUtc().addSecs(900));

    // An unknown client: GitHub's own description.
    const GitHubDeviceFlow stranger("Ov23liUnknownClient0", &session, github.webBase());
    try {
        awaitTask(stranger.requestCode());
        FAIL();
    } catch (const FlowError &error) {
        EXPECT_EQ(error.message(), "GitHub: The client_id and/or client_secret passed are incorrect.");
    }
}

TEST_F(DeviceFlowFixture, PollsWhilePendingAndSlowsDown)
{
    github.pollAnswers = {FakeGitHub::pending(), FakeGitHub::slowDown(std::nullopt), FakeGitHub::slowDown(std::nullopt),
                          FakeGitHub::pending(), FakeGitHub::slowDown(10)};
    const GitHubDeviceFlow::Token token = awaitTask(flow.waitForToken(freshCode(), {}, {}, recordWait));
    EXPECT_EQ(token.accessToken, "ghu_fakeAccessToken0001");
    EXPECT_EQ(token.refreshToken, QStringLiteral("ghr_fakeRefreshToken0001"));
    ASSERT_TRUE(token.expiresAt);
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(*token.expiresAt), 28800, 5);
    ASSERT_TRUE(token.refreshExpiresAt);

    // 5, then +5 and +5 for two slow_down without interval, then exactly 10.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{5s, 5s, 10s, 15s, 15s, 10s}));
    EXPECT_EQ(github.pollRequests(), 6);
    const QMap<QString, QString> form = github.web().requests().last().form();
    EXPECT_EQ(form.value("device_code"), "dev");
    EXPECT_EQ(form.value("grant_type"), "urn:ietf:params:oauth:grant-type:device_code");
    EXPECT_EQ(form.value("client_id"), github.clientID);
}

TEST_F(DeviceFlowFixture, PollingEnds)
{
    // Expired before the first poll: nothing is sent.
    GitHubDeviceFlow::Code old = freshCode();
    old.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(flowError(flow.waitForToken(old, {}, {}, recordWait)), FlowError::expired());
    EXPECT_EQ(github.pollRequests(), 0);

    // The code runs out while the user has not confirmed yet.
    QDateTime clock = QDateTime::currentDateTimeUtc();
    github.pollAnswers = {FakeGitHub::pending(), FakeGitHub::pending(), FakeGitHub::pending()};
    GitHubDeviceFlow::Code code = freshCode();
    code.expiresAt = clock.addSecs(12);
    const GitHubDeviceFlow::Sleeper advance = [&](std::chrono::milliseconds d, std::stop_token) -> QCoro::Task<> {
        clock = clock.addMSecs(d.count());
        co_return;
    };
    const FlowError expired = flowError(flow.waitForToken(code, [&] { return clock; }, {}, advance));
    EXPECT_EQ(expired, FlowError::expired());
    EXPECT_EQ(expired.message(), "Der Code ist abgelaufen. Bitte die Anmeldung neu starten.");
    EXPECT_EQ(github.pollRequests(), 3);

    const std::vector<std::pair<QByteArray, FlowError>> endings = {
        {R"({"error":"expired_token","error_description":"The device_code has expired."})", FlowError::expired()},
        {R"({"error":"access_denied","error_description":"The authorization request was denied."})",
         FlowError::denied()},
        {R"({"error":"unsupported_grant_type"})", FlowError::github("unsupported_grant_type")},
        {R"({"error":"incorrect_device_code","error_description":"The device_code provided is not valid."})",
         FlowError::github("The device_code provided is not valid.")},
        {R"({"token_type":"bearer"})", FlowError::github("kein Token in der Antwort")},
    };
    for (const auto &[answer, expected] : endings) {
        github.pollAnswers = {answer};
        EXPECT_EQ(flowError(flow.waitForToken(freshCode(), {}, {}, recordWait)), expected) << answer.toStdString();
    }
    EXPECT_EQ(FlowError::github("unsupported_grant_type").message(), "GitHub: unsupported_grant_type");
    EXPECT_EQ(FlowError::denied().message(), "Die Anmeldung wurde auf GitHub abgelehnt.");
}

TEST_F(DeviceFlowFixture, CancellingEndsTheWait)
{
    github.pollAnswers = QList<QByteArray>(100, FakeGitHub::pending());
    std::stop_source stop;
    QTimer::singleShot(150, [&] { stop.request_stop(); });
    // Real sleeps of one second between polls: the stop ends the sleep at once.
    GitHubDeviceFlow::Code code = freshCode(1);
    EXPECT_THROW(awaitTask(flow.waitForToken(code, {}, stop.get_token())), CancellationError);
    EXPECT_EQ(github.pollRequests(), 0);
}

TEST_F(DeviceFlowFixture, RefreshesTokens)
{
    GitHubDeviceFlow::Token token{"old", QDateTime::currentDateTimeUtc(), QStringLiteral("ghr_r1"), std::nullopt};
    github.refreshAnswers.insert("ghr_r1", FakeGitHub::token("ghu_new", std::nullopt));
    const GitHubDeviceFlow::Token renewed = awaitTask(flow.refresh(token));
    // The new token replaces the old one whole: no refresh token carried over.
    EXPECT_EQ(renewed, (GitHubDeviceFlow::Token{"ghu_new", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(renewed.needsRefresh(QDateTime::currentDateTimeUtc().addYears(10)));
    const QMap<QString, QString> form = github.web().requests().last().form();
    EXPECT_EQ(form.value("grant_type"), "refresh_token");
    EXPECT_EQ(form.value("refresh_token"), "ghr_r1");

    token.refreshToken = QStringLiteral("ghr_revoked");
    EXPECT_EQ(flowError(flow.refresh(token)),
              FlowError::refreshNotPossible("The refresh token passed is incorrect or expired."));

    const int before = github.web().requests().size();
    token.refreshToken.reset();
    const FlowError impossible = flowError(flow.refresh(token));
    EXPECT_EQ(impossible, FlowError::refreshNotPossible("kein Refresh-Token"));
    EXPECT_EQ(impossible.message(), "Zugang konnte nicht erneuert werden, bitte neu anmelden (kein Refresh-Token).");
    EXPECT_EQ(github.web().requests().size(), before);
}

TEST_F(DeviceFlowFixture, ReadsTheAccount)
{
    github.addAccount("ghu_a", {"anna", 583231, "Anna Berg"});
    github.addAccount("ghu_b", {"bo", 9, {}});
    const GitHubDeviceFlow::User anna = awaitTask(flow.user({"ghu_a", {}, {}, {}}, github.apiBase()));
    EXPECT_EQ(anna, (GitHubDeviceFlow::User{"anna", 583231, QStringLiteral("Anna Berg")}));
    EXPECT_EQ(anna.noreplyEmail(), "583231+anna@users.noreply.github.com");
    const RecordedRequest &request = github.api().requests().last();
    EXPECT_EQ(request.path(), "/user");
    EXPECT_EQ(request.header("authorization"), "Bearer ghu_a");
    EXPECT_EQ(request.header("accept"), "application/vnd.github+json");
    EXPECT_FALSE(request.hasHeader("x-github-api-version"));
    EXPECT_EQ(awaitTask(flow.user({"ghu_b", {}, {}, {}}, github.apiBase())).name, std::nullopt);

    try {
        awaitTask(flow.user({"ghu_revoked", {}, {}, {}}, github.apiBase()));
        FAIL();
    } catch (const FlowError &error) {
        EXPECT_EQ(error, FlowError::github("Konto nicht lesbar (HTTP 401)"));
    }
}

TEST(GitHubDeviceFlow, ValuesWithoutNetwork)
{
    EXPECT_EQ(GitHubDeviceFlow::formEncoded({{"scope", "repo workflow"}, {"client_id", "abc"}}),
              "client_id=abc&scope=repo%20workflow");
    EXPECT_EQ(GitHubDeviceFlow::formEncoded({{"grant_type", "urn:x"}, {"k", "ä+&="}}),
              "grant_type=urn%3Ax&k=%C3%A4%2B%26%3D");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const GitHubDeviceFlow::Token expiring{"t", now.addSecs(300), {}, {}};
    EXPECT_TRUE(expiring.needsRefresh(now.addSecs(1)));  // 299 seconds left
    EXPECT_FALSE(expiring.needsRefresh(now));            // exactly 300
    EXPECT_TRUE(expiring.needsRefresh(now.addSecs(400))); // already expired

    const auto token = GitHubDeviceFlow::tokenFrom(JSONValue::parse(R"({"access_token":"a","expires_in":"10",
        "refresh_token":7,"refresh_token_expires_in":60})"), now);
    EXPECT_EQ(token, (GitHubDeviceFlow::Token{"a", std::nullopt, std::nullopt, now.addSecs(60)}));

    const GitHubDeviceFlow flow("Ov23liAbc", nullptr, QUrl("https://github.com"));
    EXPECT_EQ(flow.authorizationSettings(), QUrl("https://github.com/settings/connections/applications/Ov23liAbc"));
    const GitCredentials credentials = GitHubDeviceFlow::gitCredentials(token, "anna");
    EXPECT_EQ(credentials.username, "anna");
    EXPECT_EQ(credentials.token, "a");
    EXPECT_EQ(GitHubDeviceFlow::scopes(), "repo workflow");
}

#include "Hosting/GitHubDeviceFlow.h"
#include "Hosting/HttpExchange.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Support/AwaitTask.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/SilentServer.h"
#include "Foundation/CancellationError.h"
#include "Hosting/HttpTransportError.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

TEST(HttpExchange, TokensStayWithTheirServer)
{
    EXPECT_TRUE(HttpExchange::maySendToken(QUrl("https://api.github.com/user")));
    EXPECT_TRUE(HttpExchange::maySendToken(QUrl("http://127.0.0.1:3000/api/v1/user")));
    EXPECT_TRUE(HttpExchange::maySendToken(QUrl("http://localhost/x")));
    EXPECT_TRUE(HttpExchange::maySendToken(QUrl("http://[::1]:8080/x")));
    EXPECT_FALSE(HttpExchange::maySendToken(QUrl("http://git.example.org/api/v1/user")));
    EXPECT_FALSE(HttpExchange::maySendToken(QUrl("ftp://git.example.org/")));

    // A redirect to another server is not followed with the token; without
    // a token it is.
    LoopbackHttpServer elsewhere;
    elsewhere.setHandler([](const RecordedRequest &) { return FakeResponse::json(200, "{}"); });
    LoopbackHttpServer server;
    server.setHandler([&](const RecordedRequest &r) {
        return FakeResponse{301, {{"Location", elsewhere.base().resolved(QUrl(r.path().mid(1))).toEncoded()}}, {}};
    });
    QNetworkAccessManager session;
    QNetworkRequest request(server.base().resolved(QUrl("repos/team/site")));
    request.setRawHeader("Authorization", "Bearer ghu_secret");
    const HttpAnswer withToken = awaitTask(HttpExchange::send(&session, request, "GET"));
    EXPECT_EQ(withToken.status, 301);
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    QNetworkRequest anonymous(server.base().resolved(QUrl("repos/team/site")));
    const HttpAnswer followed = awaitTask(HttpExchange::send(&session, anonymous, "GET"));
    EXPECT_EQ(followed.status, 200);
    ASSERT_EQ(elsewhere.requests().size(), 1);
    EXPECT_FALSE(elsewhere.requests().first().hasHeader("authorization"));

    QNetworkRequest remote(QUrl("http://git.example.invalid/api/v1/user"));
    remote.setRawHeader("Authorization", "token t");
    EXPECT_THROW(awaitTask(HttpExchange::send(&session, remote, "GET")), InsecureTokenAddressError);
}

// A secret in the body or the address stays with its server as a token in
// the header does: a redirect to another server (here a second port of this
// computer) is not followed. The device flow's code and the refresh token
// are such secrets.
TEST(HttpExchange, SecretsAnywhereInARequestFollowNoRedirectElsewhere)
{
    LoopbackHttpServer elsewhere;
    elsewhere.setHandler([](const RecordedRequest &) {
        return FakeResponse::json(200, R"({"access_token":"ghu_stolen","token_type":"bearer"})");
    });
    LoopbackHttpServer server;
    int status = 307;
    server.setHandler([&](const RecordedRequest &r) {
        return FakeResponse{status, {{"Location", elsewhere.base().resolved(QUrl(r.path().mid(1))).toEncoded()}}, {}};
    });
    QNetworkAccessManager session;

    struct Case
    {
        const char *label;
        QByteArray contentType;
        QByteArray body;
        QString query;
    };
    const Case cases[] = {
        {"device code in a form", "application/x-www-form-urlencoded", "client_id=abc&device_code=geheim", {}},
        {"refresh token in a form", "application/x-www-form-urlencoded", "grant_type=refresh_token&refresh_token=r1", {}},
        {"password in JSON", "application/json", R"({"name":"x","password":"p"})", {}},
        {"token in the address", {}, {}, "access_token=t"},
    };
    for (const int code : {307, 308}) {
        status = code;
        for (const Case &c : cases) {
            QUrl url = server.base().resolved(QUrl("login/oauth/access_token"));
            if (!c.query.isEmpty())
                url.setQuery(c.query);
            QNetworkRequest request(url);
            if (!c.contentType.isEmpty())
                request.setRawHeader("Content-Type", c.contentType);
            const HttpAnswer answer = awaitTask(HttpExchange::send(&session, request, "POST", c.body));
            EXPECT_EQ(answer.status, code) << c.label;
            EXPECT_TRUE(elsewhere.requests().isEmpty()) << c.label << " " << code;
        }
    }

    // The device flow itself: its poll and its refresh go nowhere else.
    GitHubDeviceFlow flow("client", &session, server.base());
    const GitHubDeviceFlow::Code code{"dev-code", "WDJB-MJHT", QUrl("https://github.com/login/device"),
                                      QDateTime::currentDateTimeUtc().addSecs(900), 5};
    EXPECT_ANY_THROW(awaitTask(flow.waitForToken(code, {}, {}, [](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<> {
        co_return;
    })));
    GitHubDeviceFlow::Token token;
    token.accessToken = "ghu_old";
    token.refreshToken = "ghr_refresh";
    EXPECT_ANY_THROW(awaitTask(flow.refresh(token)));
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // A request without secrets is still led on.
    QNetworkRequest plain(server.base().resolved(QUrl("login/device/code")));
    plain.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    EXPECT_EQ(awaitTask(HttpExchange::send(&session, plain, "POST", "client_id=abc&scope=repo")).status, 200);
    EXPECT_EQ(elsewhere.requests().size(), 1);
}

// A server that takes the connection and never answers ends the request
// with "Server antwortet nicht" once the silence limit passed; a stop ends
// it at once.
TEST(HttpExchange, AServerThatNeverAnswersIsNotWaitedForWithoutEnd)
{
    const std::chrono::milliseconds saved = HttpExchange::silenceLimit();
    HttpExchange::setSilenceLimit(std::chrono::milliseconds(500));
    SilentServer server;
    QNetworkAccessManager session;
    try {
        awaitTask(HttpExchange::send(&session, QNetworkRequest(QUrl(server.url("api/v1/user"))), "GET"));
        ADD_FAILURE() << "an answer came";
    } catch (const HttpTransportError &error) {
        EXPECT_EQ(error.message(), "Server antwortet nicht");
    }
    HttpExchange::setSilenceLimit(std::chrono::seconds(60));
    std::stop_source stop;
    QTimer::singleShot(0, [&] { stop.request_stop(); });
    EXPECT_THROW(awaitTask(HttpExchange::send(&session, QNetworkRequest(QUrl(server.url("x"))), "GET", {},
                                              stop.get_token())),
                 CancellationError);
    HttpExchange::setSilenceLimit(saved);
}

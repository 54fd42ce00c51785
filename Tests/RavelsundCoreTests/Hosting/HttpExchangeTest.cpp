#include "Hosting/HttpExchange.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Support/AwaitTask.h"
#include "Support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>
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

#include "Git/GitError.h"
#include "Git/Keychain.h"
#include "Hosting/TokenStore.h"
#include "ProjectModel/JSONError.h"
#include "Support/AwaitTask.h"
#include "Support/FakeGitHub.h"

#include <QNetworkAccessManager>
#include <QUuid>
#include "Support/SecretLabels.h"

#include <gtest/gtest.h>

#undef signals
#include <libsecret/secret.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Token = GitHubDeviceFlow::Token;

namespace {

using Testing::secretLabels;

// A service of its own per test, removed afterwards.
struct TokenStoreFixture : ::testing::Test
{
    QString service = QStringLiteral("ravelsund-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList accounts;
    FakeGitHub github;
    QNetworkAccessManager session;
    GitHubDeviceFlow flow{github.clientID, &session, github.webBase()};

    ~TokenStoreFixture() override
    {
        for (const QString &account : accounts)
            TokenStore::remove(service, account);
    }
    QString account(const QString &login)
    {
        accounts << login;
        return login;
    }
    std::optional<Token> valid(const QString &login)
    {
        return awaitTask(TokenStore::validToken(flow, service, login));
    }
};

QDateTime inSeconds(int seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds);
}

} // namespace

TEST_F(TokenStoreFixture, SavesLoadsAndDeletes)
{
    const QString anna = account("anna");
    EXPECT_EQ(TokenStore::load(service, anna), std::nullopt);
    const Token full{"ghu_a", QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC), QStringLiteral("ghr_a"),
                     QDateTime::fromMSecsSinceEpoch(978307199500, Qt::UTC)};
    TokenStore::save(full, service, anna);
    EXPECT_EQ(TokenStore::load(service, anna), full);
    EXPECT_EQ(secretLabels(service, anna), QStringList{"Ravelsund CMS – GitHub (anna)"});

    // Saving again changes the data of the one item, which keeps its label.
    TokenStore::remove(service, anna);
    Keychain::store(service, anna, TokenStore::encode(full), "Eigenes Etikett");
    TokenStore::save(Token{"ghu_b", {}, {}, {}}, service, anna);
    EXPECT_EQ(secretLabels(service, anna), QStringList{"Eigenes Etikett"});
    EXPECT_EQ(TokenStore::load(service, anna), (Token{"ghu_b", {}, {}, {}}));

    TokenStore::remove(service, anna);
    EXPECT_EQ(TokenStore::load(service, anna), std::nullopt);
    TokenStore::remove(service, anna); // missing: nothing reported
}

TEST_F(TokenStoreFixture, StoredForm)
{
    // Seconds since 2001-01-01 UTC, absent fields left out.
    EXPECT_EQ(TokenStore::encode(Token{"t", QDateTime::fromSecsSinceEpoch(978307200 + 90, Qt::UTC), {}, {}}),
              R"({"accessToken":"t","expiresAt":90})");
    EXPECT_EQ(TokenStore::decode(R"( { "refreshToken" : "r", "accessToken":"t", "refreshExpiresAt":-0.5, "x":1 } )"),
              (Token{"t", {}, QStringLiteral("r"), QDateTime::fromMSecsSinceEpoch(978307199500, Qt::UTC)}));

    const QString bo = account("bo");
    for (const QByteArray &unreadable : {QByteArray("ghu_plain_token"), QByteArray(R"({"expiresAt":1})"),
                                        QByteArray(R"({"accessToken":"t","expiresAt":null})")}) {
        Keychain::store(service, bo, unreadable, "x");
        EXPECT_THROW(TokenStore::load(service, bo), JSONError) << unreadable.toStdString();
        EXPECT_THROW(valid(bo), JSONError);
    }
}

TEST_F(TokenStoreFixture, HandsOutValidTokens)
{
    // No item: none, and GitHub is not asked.
    EXPECT_EQ(valid(account("nobody")), std::nullopt);

    // No expiry: as stored, however old.
    TokenStore::save(Token{"ghu_forever", {}, QStringLiteral("ghr_x"), {}}, service, account("old"));
    EXPECT_EQ(valid("old")->accessToken, "ghu_forever");

    // 300 seconds or more left: as stored.
    TokenStore::save(Token{"ghu_fine", inSeconds(310), QStringLiteral("ghr_fine"), {}}, service, account("fine"));
    EXPECT_EQ(valid("fine")->accessToken, "ghu_fine");
    EXPECT_EQ(github.refreshRequests(), 0);

    // Less than 300 seconds left: renewed, saved, returned.
    github.refreshAnswers.insert("ghr_soon", FakeGitHub::token("ghu_renewed", 28800, "ghr_next", 15811200));
    TokenStore::save(Token{"ghu_soon", inSeconds(299), QStringLiteral("ghr_soon"), {}}, service, account("soon"));
    const std::optional<Token> renewed = valid("soon");
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->accessToken, "ghu_renewed");
    EXPECT_EQ(TokenStore::load(service, "soon"), renewed);
    EXPECT_EQ(github.refreshRequests(), 1);
}

TEST_F(TokenStoreFixture, RenewalFailuresKeepTheItem)
{
    const Token stale{"ghu_stale", inSeconds(10), std::nullopt, {}};
    TokenStore::save(stale, service, account("stale"));
    for (int i = 0; i < 2; ++i) {
        try {
            valid("stale");
            FAIL();
        } catch (const GitHubDeviceFlow::FlowError &error) {
            EXPECT_EQ(error, GitHubDeviceFlow::FlowError::refreshNotPossible("kein Refresh-Token"));
        }
    }
    EXPECT_EQ(TokenStore::load(service, "stale"), stale);

    const Token revoked{"ghu_r", inSeconds(10), QStringLiteral("ghr_revoked"), {}};
    TokenStore::save(revoked, service, account("revoked"));
    EXPECT_THROW(valid("revoked"), GitHubDeviceFlow::FlowError);
    EXPECT_EQ(TokenStore::load(service, "revoked"), revoked);
}

TEST_F(TokenStoreFixture, ConcurrentCallersShareOneRenewal)
{
    github.refreshAnswers.insert("ghr_a", FakeGitHub::token("ghu_a2", 28800, "ghr_a2"));
    github.refreshAnswers.insert("ghr_b", FakeGitHub::token("ghu_b2", 28800, "ghr_b2"));
    TokenStore::save(Token{"ghu_a", inSeconds(5), QStringLiteral("ghr_a"), {}}, service, account("a"));
    TokenStore::save(Token{"ghu_b", inSeconds(5), QStringLiteral("ghr_b"), {}}, service, account("b"));

    std::vector<std::optional<Token>> results(3);
    QCoro::waitFor([&]() -> QCoro::Task<> {
        auto first = TokenStore::validToken(flow, service, "a");
        auto second = TokenStore::validToken(flow, service, "a");
        auto other = TokenStore::validToken(flow, service, "b");
        results[0] = co_await std::move(first);
        results[1] = co_await std::move(second);
        results[2] = co_await std::move(other);
    }());
    ASSERT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_EQ(results[0]->accessToken, "ghu_a2");
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[2]->accessToken, "ghu_b2");
    EXPECT_EQ(github.refreshRequests(), 2);

    // Once done, the next call reads the keychain again.
    EXPECT_EQ(valid("a")->accessToken, "ghu_a2");
    EXPECT_EQ(github.refreshRequests(), 2);
}


#include "Hosting/GiteaAPI.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "ProjectModel/JSONError.h"
#include "Support/AwaitTask.h"
#include "Support/FakeGitea.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Kind = GiteaAPI::APIError::Kind;

namespace {

template <class T> GiteaAPI::APIError apiError(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const GiteaAPI::APIError &error) {
        return error;
    }
    ADD_FAILURE() << "no APIError";
    return GiteaAPI::APIError::notGitea();
}

} // namespace

TEST(GiteaAPI, NormalisesTypedServerAddresses)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        // Typed without a scheme: https, so that a token never travels in the clear.
        {"git.example.org", "https://git.example.org"},
        {"  git.example.org/gitea/ \n", "https://git.example.org/gitea"},
        {"https://git.example.org/api/v1/?page=2", "https://git.example.org"},
        {"https://git.example.org/gitea//", "https://git.example.org/gitea"},
        {"https://git.example.org/x/api/v1/y/api/v1", "https://git.example.org/x"},
        // User information pasted with the address is not kept: a name, a
        // password or a token in its place would end up in stored addresses
        // and in pages opened in the browser.
        {"http://anna@git.example.org:3000/", "http://git.example.org:3000"},
        {"https://anna:geheim@git.example.org", "https://git.example.org"},
        {"https://0123abcdef@git.example.org/gitea/", "https://git.example.org/gitea"},
    };
    for (const auto &[typed, server] : cases) {
        const auto api = GiteaAPI::make(QString::fromUtf8(typed), nullptr);
        ASSERT_TRUE(api) << typed;
        EXPECT_EQ(api->server().toString(), QString::fromUtf8(server)) << typed;
    }
    for (const char *refused : {"", "   ", "ftp://git.example.org", "https://"})
        EXPECT_FALSE(GiteaAPI::make(QString::fromUtf8(refused), nullptr)) << refused;

    const auto api = GiteaAPI::make("https://git.example.org/gitea/", nullptr);
    EXPECT_EQ(api->tokenPage(), QUrl("https://git.example.org/gitea/user/settings/applications"));
    EXPECT_EQ(api->newRepositoryPage(), QUrl("https://git.example.org/gitea/repo/create"));
}

TEST(GiteaAPI, SplitsRepositoryAddresses)
{
    for (const char *address :
         {"https://git.example.org/team/site.git", "https://git.example.org/team/site",
          "https://git.example.org/team/site/src/branch/main/src/content/blog/a.md",
          "https://git.example.org/team/site/issues", "https://git.example.org/team/site/commit/0a1b2c?x=1#l"}) {
        const auto located = GiteaAPI::repositoryFrom(QString::fromUtf8(address), nullptr);
        ASSERT_TRUE(located) << address;
        EXPECT_EQ(located->api.server(), QUrl("https://git.example.org")) << address;
        EXPECT_EQ(located->owner, "team");
        EXPECT_EQ(located->name, "site");
    }
    const auto prefixed = GiteaAPI::repositoryFrom("http://host:3000/gitea/team/site.git", nullptr);
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(prefixed->api.server(), QUrl("http://host:3000/gitea"));

    // The first two segments are never page words: a repository called "wiki" stays one.
    const auto wiki = GiteaAPI::repositoryFrom("https://git.example.org/team/wiki", nullptr);
    ASSERT_TRUE(wiki);
    EXPECT_EQ(wiki->name, "wiki");

    for (const char *refused : {"https://git.example.org/team", "git.example.org/team/site",
                                "https://git.example.org/team/.git", "ssh://git@git.example.org/team/site"})
        EXPECT_FALSE(GiteaAPI::repositoryFrom(QString::fromUtf8(refused), nullptr)) << refused;

    EXPECT_TRUE(GiteaAPI::isServerOnly("https://git.example.org"));
    EXPECT_TRUE(GiteaAPI::isServerOnly("https://git.example.org/team/"));
    EXPECT_FALSE(GiteaAPI::isServerOnly("https://git.example.org/team/site"));
    EXPECT_FALSE(GiteaAPI::isServerOnly("git.example.org"));
}

TEST(GiteaAPI, AsksTheServer)
{
    FakeGitea gitea;
    QNetworkAccessManager session;
    gitea.addToken("full", "anna");
    gitea.addToken("no-user-scope", "anna", false);
    gitea.addRepository({"team", "site", true, true, {"full"}});
    gitea.addRepository({"team", "public", false, false, {}});
    const GiteaAPI api = *GiteaAPI::make(gitea.serverAddress(), &session);

    EXPECT_EQ(awaitTask(api.version()), "1.21.4");
    EXPECT_FALSE(gitea.server().requests().last().hasHeader("authorization"));

    EXPECT_EQ(awaitTask(api.login("full")), QStringLiteral("anna"));
    EXPECT_EQ(gitea.server().requests().last().header("authorization"), "token full");
    EXPECT_EQ(awaitTask(api.login("no-user-scope")), std::nullopt); // 403 is an answer
    const GiteaAPI::APIError refused = apiError(api.login("wrong"));
    EXPECT_EQ(refused, GiteaAPI::APIError::unauthorized());
    EXPECT_EQ(refused.message(), "Gitea lehnt das Token ab. Bitte prüfen, ob es vollständig kopiert ist.");

    const auto site = awaitTask(api.repository("team", "site", "full"));
    ASSERT_TRUE(site);
    EXPECT_EQ(site->fullName, "team/site");
    EXPECT_EQ(site->cloneURL, gitea.serverAddress() + "/team/site.git");
    EXPECT_EQ(site->webURL, QUrl(gitea.serverAddress() + "/team/site"));
    EXPECT_TRUE(site->isEmpty);
    EXPECT_TRUE(site->isPrivate);
    EXPECT_TRUE(site->canPush);
    const auto readOnly = awaitTask(api.repository("team", "public", ""));
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(readOnly->canPush);
    EXPECT_FALSE(gitea.server().requests().last().hasHeader("authorization"));
    EXPECT_EQ(awaitTask(api.repository("team", "missing", "full")), std::nullopt);

    gitea.override("/api/v1/repos/team/broken", FakeResponse::json(500, R"({"message":"database is locked"})"));
    const GiteaAPI::APIError server = apiError(api.repository("team", "broken", "full"));
    EXPECT_EQ(server, GiteaAPI::APIError::http(500, "database is locked"));
    EXPECT_EQ(server.message(), "Gitea antwortet mit HTTP 500: database is locked");
    gitea.override("/api/v1/repos/team/odd", FakeResponse::json(200, R"({"full_name":"team/odd"})"));
    EXPECT_EQ(apiError(api.repository("team", "odd", "full")), GiteaAPI::APIError::notGitea());
    gitea.override("/api/v1/repos/team/gone", FakeResponse{502, {}, "<html>Bad Gateway</html>"});
    EXPECT_EQ(apiError(api.repository("team", "gone", "")).message(), "Gitea antwortet mit HTTP 502");
}

TEST(GiteaAPI, WhatIsNoGiteaOrUnreachable)
{
    QNetworkAccessManager session;
    FakeGitea web;
    web.htmlOnly = true;
    EXPECT_EQ(apiError(GiteaAPI::make(web.serverAddress(), &session)->version()), GiteaAPI::APIError::notGitea());

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    const GiteaAPI::APIError unreachable =
        apiError(GiteaAPI::make(QStringLiteral("http://127.0.0.1:%1").arg(port), &session)->version());
    EXPECT_EQ(unreachable.kind(), Kind::unreachable);
    EXPECT_TRUE(unreachable.message().startsWith("Server nicht erreichbar: ")) << unreachable.message().toStdString();

    // A token is not sent over plain http to another computer; the refusal
    // comes before any request.
    const auto remote = GiteaAPI::make(QStringLiteral("http://git.example.invalid"), &session);
    EXPECT_THROW(awaitTask(remote->login("full")), InsecureTokenAddressError);
}

#include "Git/Keychain.h"
#include "Hosting/BuildStatus.h"
#include "Hosting/GitHubBuildStatusClient.h"
#include "Hosting/GitHubDeviceFlow.h"
#include "Hosting/GitHubRepoCheck.h"
#include "Hosting/GiteaAPI.h"
#include "Hosting/GiteaBuildStatusClient.h"
#include "Hosting/TokenStore.h"
#include "Support/AwaitTask.h"
#include "Support/FakeGitHub.h"
#include "Support/FakeGitea.h"

#include <QNetworkAccessManager>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

QStringList logged;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logged << text;
}

} // namespace

// Every failure path of the hosting clients runs with recognisable tokens;
// none of them may show up in an error text, a log line or an address the
// clients keep.
TEST(HostingTokens, NeverInErrorsLogsOrAddresses)
{
    const QString github = QStringLiteral("ghu_LeakCanary7f3a9c");
    const QString refresh = QStringLiteral("ghr_LeakCanary0b1d");
    const QString gitea = QStringLiteral("gitea0LeakCanary51b2");
    const QStringList secrets = {github, refresh, gitea};

    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    QStringList texts; // error texts and kept addresses
    const auto attempt = [&](auto task) {
        try {
            awaitTask(std::move(task));
        } catch (const std::exception &error) {
            texts << QString::fromUtf8(error.what());
            if (const auto *own = dynamic_cast<const Error *>(&error))
                texts << own->message() << own->description();
        }
    };

    QNetworkAccessManager session;
    FakeGitHub fake;
    FakeGitea fakeGitea;
    fakeGitea.addToken(gitea, "anna", false);

    // GitHub build status: a refused token, a rate limit, a missing permission.
    const auto status = GitHubBuildStatusClient::make("https://anna:" + github + "@github.com/team/site", fake.apiBase());
    ASSERT_TRUE(status);
    attempt(status->status("abc", github, &session));
    fake.override("/repos/team/site/commits/abc/check-runs", FakeResponse::json(403, R"({"message":"no"})"));
    fake.addAccount(github, {"anna", 1, {}});
    attempt(status->status("abc", github, &session));
    fake.rateLimit = FakeGitHub::RateLimit::primary;
    attempt(status->status("abc", github, &session));
    fake.rateLimit = FakeGitHub::RateLimit::none;

    // Repository check and account with a revoked token; refusal of a refresh.
    attempt(GitHubRepoCheck::make("team/site", fake.apiBase(), &session)->run(github + "x"));
    const GitHubDeviceFlow flow(fake.clientID, &session, fake.webBase());
    attempt(flow.user({github + "x", {}, {}, {}}, fake.apiBase()));
    attempt(flow.refresh({github, QDateTime::currentDateTimeUtc(), refresh, {}}));
    attempt(flow.user({github, {}, {}, {}}, QUrl("http://api.github.invalid/")));

    // Gitea: refused and weak tokens, plain http to another computer, a
    // build status with a token pasted into the address.
    const auto api = GiteaAPI::make(fakeGitea.serverAddress(), &session);
    attempt(api->login(gitea + "x"));
    attempt(api->repository("team", "missing", gitea));
    attempt(GiteaAPI::make("http://git.example.invalid", &session)->login(gitea));
    const auto giteaStatus = GiteaBuildStatusClient::make(
        QStringLiteral("http://anna:%1@127.0.0.1:%2/team/site.git").arg(gitea).arg(fakeGitea.server().port()));
    ASSERT_TRUE(giteaStatus);
    attempt(giteaStatus->status("abc", gitea + "x", &session));
    texts << giteaStatus->apiBase().toString() << giteaStatus->statusURL("abc").toString();

    // Addresses typed or pasted with a token in them.
    const auto typed = GiteaAPI::make("https://anna:" + gitea + "@git.example.org/api/v1", &session);
    ASSERT_TRUE(typed);
    texts << typed->server().toString() << typed->tokenPage().toString() << typed->newRepositoryPage().toString();
    const auto located = GiteaAPI::repositoryFrom("https://anna:" + gitea + "@git.example.org/team/site", &session);
    ASSERT_TRUE(located);
    texts << located->api.server().toString() << located->api.tokenPage().toString();
    const auto check = GitHubRepoCheck::make("https://anna:" + github + "@github.com/team/site", fake.apiBase(), &session);
    ASSERT_TRUE(check);
    texts << check->cloneURL() << check->fullName();

    // An unreadable keychain item that holds the token.
    const QString service = QStringLiteral("ravelsund-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        Keychain::store(service, "anna", R"({"accessToken":")" + github.toUtf8() + R"(","expiresAt":"morgen"})", "x");
        attempt(TokenStore::validToken(flow, service, "anna"));
        TokenStore::remove(service, "anna");
    } catch (const Keychain::Failure &) {
        // no Secret Service in this environment: the other paths still count
    }

    qInstallMessageHandler(previous);
    EXPECT_GE(texts.size(), 20);
    for (const QString &secret : secrets) {
        for (const QString &text : std::as_const(texts))
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        for (const QString &line : std::as_const(logged))
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

#include "Model/Git/GitWorkspace.h"
#include "Foundation/CancellationError.h"
#include "Git/GitError.h"
#include "Git/Keychain.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/StoredAccounts.h"
#include "Hosting/TokenStore.h"
#include "Support/FakeGitHub.h"
#include "Support/GitSiteFixture.h"
#include "Support/RecordingWorkspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QTcpServer>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

QCoro::Task<> noWait(std::chrono::milliseconds, std::stop_token stop)
{
    if (stop.stop_requested())
        throw CancellationError();
    co_return;
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A login of this test program alone: the keychain's GitHub tokens are
// shared by every test program that runs at the same time, and one that
// signs "anna" out must not take another's token away.
QString ownLogin(const QString &name)
{
    return name + QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
}

// GitHub's web pages on a closed port of this computer (every Git transfer
// with it fails as unreachable), its API on the fake.
class SiteModelGitHubIntegration : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        webPort = closedPort();
        pointAt(github);
    }

    void TearDown() override
    {
        for (const QString &login : logins)
            TokenStore::remove(TokenStore::gitHubService(), login);
        GitSiteFixture::TearDown();
    }

    void pointAt(FakeGitHub &fake, bool webOnFake = false)
    {
        QSettings settings;
        settings.setValue("github.webBase",
                          webOnFake ? fake.webBase().toString() : QString("https://127.0.0.1:%1/").arg(webPort));
        settings.setValue("github.apiBase", fake.apiBase().toString());
        settings.setValue("github.clientID", fake.clientID);
    }

    // A login signed in earlier: token in the keychain, named in the settings.
    void signedInEarlier(const QString &login, qint64 id, const QString &token)
    {
        logins << login;
        TokenStore::save(GitHubDeviceFlow::Token{token}, TokenStore::gitHubService(), login);
        GitWorkspace::rememberGitHubAccount(login, id);
        QSettings settings;
        if (settings.value("github.login").toString().isEmpty())
            settings.setValue("github.login", login);
    }

    QString gitHubOrigin() const { return QString("https://127.0.0.1:%1/verein/site.git").arg(webPort); }

    // A GitHub site of the signed-in anna, opened offline with her token.
    void openGitHubSite()
    {
        signedInEarlier(anna, 4711, "gho_anna");
        makeGitSite();
        git(m_site, {"remote", "set-url", "origin", gitHubOrigin()});
        git(m_site, {"config", "user.email", "anna@privat.example"});
        QSettings().setValue("clone.email", "anna@verein.example");
        openGitSite();
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        ASSERT_FALSE(m_model->git()->pendingAccess()) << "the token was not found";
        ASSERT_EQ(m_model->mode(), SiteMode::Git);
        ASSERT_TRUE(m_model->git()->credentialChain());
    }

    // A text naming anna as „anna“.
    QString naming(QString text) const { return text.replace("„anna“", "„" + anna + "“"); }

    const QString anna = ownLogin("anna");
    const QString bert = ownLogin("bert");
    quint16 webPort = 0;
    FakeGitHub github;
    QStringList logins;
};

TEST_F(SiteModelGitHubIntegration, TheSignedInAccountCommitsWithItsNoReplyAddress)
{
    ASSERT_NO_FATAL_FAILURE(openGitHubSite());
    EXPECT_EQ(m_model->status(), "Server nicht erreichbar – du arbeitest mit dem Stand auf diesem Computer. Hochgeladen "
                                 "wird später. · Konto "
                                     + anna);
    EXPECT_EQ(m_model->git()->siteAccount(), anna);
    EXPECT_EQ(m_model->git()->siteAccountSource(), GitCredentialChain::Source::app);
    EXPECT_FALSE(m_model->git()->draftSyncTask()->isActive());

    select("src/content/blog/ueber-uns.md");
    change("title", JSONValue("Über"));
    awaitTask(m_model->save());
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(git(m_site, {"log", "-1", "--format=%an <%ae>"}), "Anna Beispiel <4711+" + anna + "@users.noreply.github.com>");
}

TEST_F(SiteModelGitHubIntegration, RefusedUploadsAreDiagnosedByGitHub)
{
    ASSERT_NO_FATAL_FAILURE(openGitHubSite());
    const GitError refused(-1, "Hochladen: unexpected http status code: 403", GitError::Kind::forbidden);
    const QString access = naming(" Ravelsund nutzt deine Anmeldung (Konto „anna“). Deine Änderungen sind auf diesem "
                                  "Computer gesichert und gehen hoch, sobald das geklärt ist.");
    struct Case
    {
        std::function<void(FakeGitHub &)> setUp;
        QString text;
    };
    const Case cases[] = {
        {[](FakeGitHub &fake) { fake.addRepository({"verein", "site", false, {{"gho_anna", false}}}); },
         "GitHub verweigert den Zugriff: Das Konto „anna“ darf in verein/site nur lesen. Einen Owner bitten, dir unter "
         "Settings → Collaborators and teams die Rolle „Write“ zu geben.\n\n"},
        {[](FakeGitHub &fake) { fake.addRepository({"verein", "site", true, {{"gho_anna", true}}}); },
         "GitHub verweigert das Hochladen nach verein/site (Fehler 403), obwohl das Konto „anna“ Schreibrecht hat. "
         "Mögliche Ursache: Das Token hat zu wenige Rechte (Classic: „repo“, Fine-grained: „Contents: Read and write“ "
         "für dieses Repository).\n\n"},
        {[](FakeGitHub &) {},
         "GitHub verweigert den Zugriff: Das Konto „anna“ sieht verein/site nicht (privates Repository ohne Zugriff, "
         "oder die Adresse stimmt nicht). Einen Owner bitten, dem Konto unter Settings → Collaborators and teams "
         "Zugriff zu geben, oder unter „Website → Konto für diese Website …“ ein anderes Konto wählen.\n\n"},
        {[](FakeGitHub &fake) {
             Testing::FakeGitHub::Repository repository{"verein", "site", true, {{"gho_anna", true}}};
             repository.orgRestricted = true;
             fake.addRepository(repository);
         },
         QString("GitHub verweigert den Zugriff: Die Organisation verein lässt Ravelsund noch nicht zu.\n\n1. Die folgende "
                 "Seite im Browser als „anna“ öffnen (GitHub zeigt sie für das dort angemeldete Konto; sonst ein "
                 "privates Fenster nehmen) und bei verein „Request“ drücken:\n%1\n\n2. Ein Owner von verein gibt die "
                 "Anfrage hier frei:\n%2organizations/verein/settings/oauth_application_policy\n\n")},
        {[](FakeGitHub &fake) { fake.rateLimit = FakeGitHub::RateLimit::primary; },
         "Der Server verweigert das Hochladen (Fehler 403): Das Konto „anna“ darf in verein/site nicht schreiben. Den "
         "Admin um Schreibrecht bitten oder einen Zugang mit Schreibrecht verwenden.\n\n"},
    };
    for (const Case &c : cases) {
        FakeGitHub fake;
        fake.clientID = github.clientID;
        fake.addAccount("gho_anna", {anna, 4711, "Anna"});
        c.setUp(fake);
        pointAt(fake);
        QString expected = naming(c.text);
        if (expected.contains("%1")) {
            const GitHubDeviceFlow flow(GitHubDeviceFlow::defaultClientID(), nullptr, HostingSettings::gitHubWebBase());
            expected = expected.arg(flow.authorizationSettings().toString(), HostingSettings::gitHubWebBase().toString());
        }
        const bool plain = expected.startsWith("Der Server");
        expected = expected.chopped(2) + "\n\n" + access.mid(1);
        if (plain)
            expected += "\n\nGenaue Meldung: unexpected http status code: 403";
        const QString text = awaitTask(m_model->git()->explainUpload(std::make_exception_ptr(refused)));
        EXPECT_EQ(text, expected) << text.toStdString();
    }
}

namespace {

// The authentication advice with the words on the held transfers between
// its text and its detail.
QString withHeldAdvice(const QString &advice, const QString &account)
{
    const qsizetype detail = advice.indexOf("\n\n");
    return advice.left(detail) + "\n\n" + GitWorkspace::accessHeldAdvice(account) + advice.mid(detail);
}

} // namespace

TEST_F(SiteModelGitHubIntegration, ARefusedSignInIsSignedOutOnlyForGitHubRepositories)
{
    // A site on another server, reached with the keychain's token, while
    // anna is signed in to GitHub: its refusal leaves the GitHub login.
    signedInEarlier(anna, 4711, "gho_anna");
    makeGitSite();
    const QString service = *GitCredentials::keychainService(m_url);
    GitCredentials{"anna", "tok"}.saveToKeychain(service);
    QSettings().setValue("git.account." + service, "anna");
    openGitSite();
    ASSERT_EQ(m_model->git()->siteAccountSource(), GitCredentialChain::Source::app);
    const GitError refused(-16, "Abrufen: authentication required", GitError::Kind::authentication);
    // The refused access is not sent again: the site's transfers wait for
    // a new one.
    EXPECT_EQ(awaitTask(m_model->git()->explainUpload(std::make_exception_ptr(refused))),
              withHeldAdvice(GitWorkspace::explain(refused), "anna"));
    EXPECT_EQ(m_model->git()->refusedAccount(), "anna");
    EXPECT_EQ(m_model->git()->gitHubAccounts(), QStringList{anna});
    EXPECT_EQ(m_model->git()->gitHubLogin(), anna);
    Keychain::remove(service, "anna");
}

TEST_F(SiteModelGitHubIntegration, ARefusedGitHubSignInIsSignedOut)
{
    ASSERT_NO_FATAL_FAILURE(openGitHubSite());
    const GitError refused(-16, "Abrufen: authentication required", GitError::Kind::authentication);
    EXPECT_EQ(awaitTask(m_model->git()->explainUpload(std::make_exception_ptr(refused))),
              withHeldAdvice(GitWorkspace::explain(refused), anna));
    EXPECT_EQ(m_model->git()->refusedAccount(), anna);
    EXPECT_TRUE(m_model->git()->gitHubAccounts().isEmpty());
    EXPECT_EQ(m_model->git()->gitHubLogin(), std::nullopt);
    EXPECT_FALSE(TokenStore::load(TokenStore::gitHubService(), anna));
    const std::shared_ptr<GitCredentialChain> chain = m_model->git()->credentialChain();
    ASSERT_TRUE(chain);
    EXPECT_FALSE(chain->lastCredentials());
}

TEST_F(SiteModelGitHubIntegration, SignsInWithTheDeviceFlow)
{
    RecordingWorkspace workspace;
    pointAt(github, true);
    github.deviceCodeAnswer =
        R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":"https://github.com/login/device","expires_in":900,"interval":5})";
    github.pollAnswers = {FakeGitHub::pending(), FakeGitHub::slowDown(10), FakeGitHub::pending()};
    github.tokenAnswer = FakeGitHub::token("gho_bert", std::nullopt);
    github.addAccount("gho_bert", {bert, 99, "Bert"});
    signedInEarlier(anna, 4711, "gho_anna");
    logins << bert;
    m_model = makeModel();
    m_model->git()->setDeviceFlowSleeper(noWait);
    ASSERT_EQ(m_model->git()->gitHubLogin(), anna);

    QString continued;
    m_model->git()->signInToGitHub([&](QString login) -> QCoro::Task<> {
        continued = login;
        co_return;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->git()->gitHubCode().has_value(); }, 10000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WDJB-MJHT");
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>{QUrl("https://github.com/login/device")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !continued.isEmpty(); }, 10000));
    EXPECT_EQ(continued, bert);
    EXPECT_EQ(github.pollRequests(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_model->git()->gitHubCode(); }, 5000));
    EXPECT_TRUE(m_model->status().startsWith("Bei GitHub angemeldet als bert")) << m_model->status().toStdString();
    EXPECT_EQ(TokenStore::load(TokenStore::gitHubService(), bert)->accessToken, "gho_bert");
    // The first login stays current; both are listed in sign-in order.
    EXPECT_EQ(m_model->git()->gitHubLogin(), anna);
    EXPECT_EQ(m_model->git()->gitHubAccounts(), (QStringList{anna, bert}));
    QSettings settings;
    EXPECT_EQ(settings.value("github.login").toString(), anna);
    EXPECT_EQ(GitWorkspace::gitHubNoreplyEmail(bert), "99+" + bert + "@users.noreply.github.com");

    // Signing the current login out makes the next one current, and drops
    // the old login's id beside it.
    settings.setValue("github.id", 4711);
    awaitTask(m_model->git()->signOutOfGitHub());
    EXPECT_EQ(m_model->git()->gitHubLogin(), bert);
    EXPECT_EQ(settings.value("github.login").toString(), bert);
    EXPECT_FALSE(settings.contains("github.id"));
    EXPECT_EQ(settings.value("github.logins").toStringList(), QStringList{bert});
    EXPECT_FALSE(TokenStore::load(TokenStore::gitHubService(), anna));
    EXPECT_EQ(awaitTask(m_model->git()->gitHubToken(anna)), std::nullopt);
    awaitTask(m_model->git()->signOutOfGitHub(bert));
    EXPECT_EQ(m_model->git()->gitHubLogin(), std::nullopt);
    EXPECT_FALSE(settings.contains("github.login"));
    awaitTask(m_model->git()->signOutOfGitHub());
    EXPECT_TRUE(m_model->git()->gitHubAccounts().isEmpty());
}

TEST_F(SiteModelGitHubIntegration, ACancelledSignInEndsQuietly)
{
    RecordingWorkspace workspace;
    pointAt(github, true);
    for (int i = 0; i < 1000; ++i)
        github.pollAnswers << FakeGitHub::pending();
    m_model = makeModel();
    bool continued = false;
    m_model->git()->signInToGitHub([&](QString) -> QCoro::Task<> {
        continued = true;
        co_return;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->git()->gitHubCode().has_value(); }, 10000));
    m_model->git()->signInTask()->request_stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->status() == "GitHub-Anmeldung abgebrochen"; }, 10000));
    EXPECT_FALSE(m_model->git()->gitHubCode());
    EXPECT_FALSE(m_model->errorMessage());
    EXPECT_FALSE(continued);
}

TEST_F(SiteModelGitHubIntegration, StoredAccountsAndNoReplyAddresses)
{
    const QString service = "ravelsund-git:gitea.example:3000";
    GitCredentials{"carla", "t"}.saveToKeychain(service);
    QSettings settings;
    settings.setValue("git.account." + service, "dora");
    settings.setValue("clone.account", "carla");
    EXPECT_EQ(StoredAccounts::forServer(service, "https://gitea.example:3000/emil/site.git"), "carla");
    settings.remove("clone.account");
    EXPECT_EQ(StoredAccounts::forServer(service, "https://gitea.example:3000/emil/site.git"), std::nullopt);
    Keychain::remove(service, "carla");

    GitWorkspace::rememberGitHubAccount("emil", 0);
    EXPECT_EQ(GitWorkspace::gitHubNoreplyEmail("emil"), "emil@users.noreply.github.com");
    GitWorkspace::rememberGitHubAccount("emil", 7);
    GitWorkspace::rememberGitHubAccount("emil", 0);
    EXPECT_EQ(GitWorkspace::gitHubNoreplyEmail("emil"), "7+emil@users.noreply.github.com");
    EXPECT_EQ(settings.value("github.logins").toStringList(), QStringList{"emil"});
    // A login whose token went elsewhere is not offered, but stays listed.
    EXPECT_TRUE(StoredAccounts::gitHubLogins().isEmpty());
}

} // namespace

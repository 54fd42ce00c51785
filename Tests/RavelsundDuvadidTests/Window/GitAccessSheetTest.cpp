#include "Model/Git/GitWorkspace.h"
#include "Model/Opening/SiteOpening.h"
#include "Git/GitCredentials.h"
#include "Git/Keychain.h"
#include "Support/FakeGitea.h"
#include "Support/GitSiteFixture.h"
#include "Support/EventLoopWatch.h"
#include "Support/RecordingWorkspace.h"
#include "Support/SlowKeyring.h"
#include "Window/ContentView.h"
#include "Window/GitAccessSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

AccessRequest requestFor(const QString &origin, const QString &folder = QStringLiteral("/nicht/da"))
{
    return AccessRequest{QUuid::createUuid(), folder, origin};
}

} // namespace

TEST(GitAccessSheet, GitHubWaysOnFollowTheSignedInLogins)
{
    struct Case
    {
        const char *origin;
        QStringList accounts;
        std::optional<QString> login;
        bool enabled;
    };
    const Case cases[] = {
        {"https://github.com/verein/site.git", {}, std::nullopt, false},
        {"https://github.com/verein/site.git", {"anna"}, QStringLiteral("anna"), true},
        // A user in the address must be among the logins, whoever is current.
        {"https://bert@github.com/verein/site.git", {"anna"}, QStringLiteral("anna"), false},
        {"https://bert@github.com/verein/site.git", {"anna", "bert"}, QStringLiteral("anna"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.origin);
        auto model = SiteModel::create();
        model->git()->setGitHubAccounts(c.accounts);
        model->git()->setGitHubLogin(c.login);
        GitAccessSheet sheet(model, requestFor(QString::fromLatin1(c.origin)));
        EXPECT_TRUE(sheet.isGitHub());
        EXPECT_EQ(sheet.tokenField(), nullptr);
        EXPECT_EQ(sheet.continueButton()->isEnabled(), c.enabled);
        EXPECT_EQ(sheet.hasGitHubAccess(), c.enabled);
        const bool named = QString::fromLatin1(c.origin).contains(u'@');
        ASSERT_EQ(sheet.footer() != nullptr, named);
        if (named)
            EXPECT_EQ(sheet.footer()->text(),
                      "Diese Website ist dem Konto „bert“ zugeordnet. Melde dich als bert an; im Browser muss dafür "
                      "dieses Konto bei GitHub angemeldet sein (sonst ein privates Fenster nehmen).");
    }
    // Signing in the named user later enables "Weiter".
    auto model = SiteModel::create();
    GitAccessSheet sheet(model, requestFor(QStringLiteral("https://bert@github.com/verein/site.git")));
    EXPECT_FALSE(sheet.continueButton()->isEnabled());
    model->git()->setGitHubAccounts({QStringLiteral("bert")});
    EXPECT_TRUE(sheet.continueButton()->isEnabled());
}

TEST(GitAccessSheet, AddressesWithoutAccessSayWhyAndAskNothing)
{
    RecordingWorkspace workspace;
    struct Case
    {
        const char *origin;
        bool tokenPage;
        const char *account;
        const char *problem;
    };
    const Case cases[] = {
        {"git@gitea.example.org:verein/site.git", false, "",
         "Mit dieser Adresse kann Ravelsund keinen Zugang einrichten."},
        {"https://gitea.example.org/site.git", false, "site.git", "Mit dieser Adresse kann Ravelsund keinen Zugang einrichten."},
        // Plain http to another computer: no token leaves this computer.
        {"http://gitea.example.org/verein/site.git", true, "verein",
         "Über http schickt Ravelsund keinen Token. Bitte die https-Adresse des Servers als „origin“ eintragen."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.origin);
        auto model = SiteModel::create();
        GitAccessSheet sheet(model, requestFor(QString::fromLatin1(c.origin)));
        EXPECT_FALSE(sheet.isGitHub());
        EXPECT_EQ(sheet.tokenPageButton() != nullptr, c.tokenPage);
        EXPECT_EQ(sheet.accountField()->text(), QString::fromUtf8(c.account));
        EXPECT_EQ(sheet.tokenField()->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(sheet.continueButton()->isEnabled());
        sheet.tokenField()->setText(QStringLiteral("geheim"));
        sheet.accountField()->setText(QStringLiteral("anna"));
        EXPECT_TRUE(sheet.continueButton()->isEnabled());
        awaitTask(sheet.go());
        EXPECT_EQ(sheet.problem(), QString::fromUtf8(c.problem));
        EXPECT_FALSE(sheet.working());
        EXPECT_TRUE(sheet.problemLabel()->isVisibleTo(&sheet));
    }
    // The token page of a Gitea address opens in the browser; the title
    // never shows a password.
    auto model = SiteModel::create();
    GitAccessSheet sheet(model, requestFor(QStringLiteral("https://anna:geheim@gitea.example.org/verein/site.git")));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("accessTitle"))->text(),
              "Zugang zu https://anna@gitea.example.org/verein/site.git");
    EXPECT_EQ(sheet.accountField()->text(), "anna");
    sheet.tokenPageButton()->click();
    EXPECT_EQ(workspace.openedURLs,
              QList<QUrl>{QUrl(QStringLiteral("https://gitea.example.org/user/settings/applications"))});
}

namespace {

// A Gitea on the loopback (its API forwarded from the Git server, so both
// share one address), whose repository the site's origin names and whose Git
// server wants anna's token.
class GitAccessSheetIntegration : public GitSiteFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void makeGiteaSite()
    {
        const QString prefix = QString::fromLatin1(GetParam());
        m_gitea = std::make_unique<FakeGitea>(prefix);
        m_gitea->addToken(QStringLiteral("tok"), QStringLiteral("anna"));
        makeGitSite();
        // The repository as Gitea serves it: <prefix>/verein/site.git.
        const QString place = m_srv + prefix + QStringLiteral("/verein");
        QDir().mkpath(place);
        ASSERT_TRUE(QDir().rename(m_srv + QStringLiteral("/site.git"), place + QStringLiteral("/site.git")));
        m_url = m_server->url(prefix.mid(1) + (prefix.isEmpty() ? QString() : QStringLiteral("/"))
                              + QStringLiteral("verein/site.git"));
        git(m_site, {"remote", "set-url", "origin", m_url});
        m_server->forward(prefix + QStringLiteral("/api/"), m_gitea->server().port());
        m_service = QStringLiteral("ravelsund-git:127.0.0.1:%1").arg(m_server->port());
        m_model = makeModel();
        awaitTask(m_model->siteOpening()->open(m_site));
        ASSERT_TRUE(m_model->git()->pendingAccess());
    }

    std::unique_ptr<FakeGitea> m_gitea;
    QString m_service;
};

} // namespace

TEST_P(GitAccessSheetIntegration, AcceptedTokenIsStoredUnderTheServersLoginAndTheSiteOpensWithGit)
{
    makeGiteaSite();
    GitAccessSheet sheet(m_model, *m_model->git()->pendingAccess());
    QSignalSpy closed(&sheet, &QDialog::finished);
    EXPECT_EQ(sheet.accountField()->text(), "verein");
    ASSERT_NE(sheet.tokenPageButton(), nullptr);
    // The server names the token's owner, whatever was typed; the token is
    // taken without the line break it was copied with.
    sheet.accountField()->setText(QStringLiteral("bert"));
    sheet.tokenField()->setText(QStringLiteral("tok\n"));
    awaitTask(sheet.go());
    ASSERT_FALSE(sheet.problem()) << sheet.problem()->toStdString();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(sheet.accountField()->text(), "anna");
    const GitCredentials stored = GitCredentials::fromKeychain(m_service, QStringLiteral("anna"));
    EXPECT_EQ(stored.token, "tok");
    EXPECT_EQ(QSettings().value("git.account." + m_service).toString(), "anna");
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->root(), m_site);
    EXPECT_FALSE(git(m_site, {"config", "--get", "remote.origin.url"}).contains("tok"));
}

TEST_P(GitAccessSheetIntegration, RejectedTokenStoresNothingAndKeepsTheFields)
{
    makeGiteaSite();
    GitAccessSheet sheet(m_model, *m_model->git()->pendingAccess());
    sheet.tokenField()->setText(QStringLiteral("falsch"));
    awaitTask(sheet.go());
    EXPECT_EQ(sheet.problem(), "Gitea lehnt das Token ab. Bitte prüfen, ob es vollständig kopiert ist.");
    EXPECT_FALSE(sheet.working());
    EXPECT_TRUE(sheet.continueButton()->isEnabled());
    EXPECT_EQ(sheet.tokenField()->text(), "falsch");
    EXPECT_EQ(sheet.accountField()->text(), "verein");
    EXPECT_FALSE(GitCredentials::hasKeychainEntry(m_service, QStringLiteral("verein")));
    EXPECT_FALSE(QSettings().contains("git.account." + m_service));
    EXPECT_FALSE(m_model->root());
}

// A keyring that answers slowly holds up the check and the storing of the
// token, never the window: the event loop keeps turning throughout, and the
// token is stored all the same. How long a slice grows meanwhile is
// measured by GitAccessSheetBenchmark.
TEST_P(GitAccessSheetIntegration, ASlowKeyringNeverHoldsUpTheWindow)
{
    makeGiteaSite();
    GitAccessSheet sheet(m_model, *m_model->git()->pendingAccess());
    sheet.tokenField()->setText(QStringLiteral("tok"));
    std::optional<int> ticks;
    {
        SlowKeyring keyring;
        ASSERT_TRUE(keyring.running()) << "no Secret Service in this session";
        EventLoopWatch watch;
        QObject::connect(&sheet, &QDialog::accepted, [&] { ticks = watch.ticks(); });
        awaitTask(sheet.go());
    }
    ASSERT_FALSE(sheet.problem()) << sheet.problem()->toStdString();
    ASSERT_TRUE(ticks) << "the token was not stored";
    EXPECT_GT(*ticks, 1);
    EXPECT_EQ(GitCredentials::fromKeychain(m_service, QStringLiteral("anna")).token, "tok");
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, GitAccessSheetIntegration, ::testing::Values("", "/gitea"));

TEST(GitAccessSheetCancel, ClosingWhileTheServerAnswersStoresAndOpensNothing)
{
    // A server that answers only when the test lets it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> waiting;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { waiting = silent.nextPendingConnection(); });
    const QString origin = QStringLiteral("http://127.0.0.1:%1/verein/site.git").arg(silent.serverPort());
    const QString service = *GitCredentials::keychainService(origin);

    QTemporaryDir folder;
    for (const char *button : {"cancelButton", "folderOnlyButton"}) {
        SCOPED_TRACE(button);
        const bool asFolder = QByteArray(button) == "folderOnlyButton";
        auto model = SiteModel::create();
        auto *sheet = new GitAccessSheet(model, requestFor(origin, folder.path()));
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->tokenField()->setText(QStringLiteral("tok"));
        sheet->accountField()->setText(QStringLiteral("anna"));
        sheet->continueButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting && sheet->working(); }, 20000));
        EXPECT_FALSE(sheet->continueButton()->isEnabled());
        EXPECT_TRUE(sheet->cancelButton()->isEnabled());
        sheet->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        // Now the server says yes.
        waiting->readAll();
        waiting->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n"
                       "Connection: close\r\n\r\n{\"login\":\"anna\"}");
        waiting->disconnectFromHost();
        QTest::qWait(500);
        EXPECT_FALSE(GitCredentials::hasKeychainEntry(service, QStringLiteral("anna")));
        EXPECT_FALSE(QSettings().contains("git.account." + service));
        // "Abbrechen" leaves the folder unopened; the other button opens it
        // as a plain folder, never with Git.
        if (asFolder)
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->root() == folder.path(); }, 20000));
        else
            EXPECT_FALSE(model->root());
        EXPECT_EQ(model->mode(), SiteMode::Folder);
        waiting = nullptr;
    }
}

TEST(GitAccessSheetInWindow, ShownWhileAccessIsPendingAndClosingClearsTheRequest)
{
    auto model = SiteModel::create();
    ContentView content(model);
    const AccessRequest first = requestFor(QStringLiteral("https://gitea.example.org/verein/site.git"));
    model->git()->setPendingAccess(first);
    ASSERT_NE(content.gitAccessSheet(), nullptr);
    EXPECT_EQ(content.gitAccessSheet()->request(), first);
    EXPECT_EQ(content.gitAccessSheet()->windowModality(), Qt::WindowModal);

    // A new request replaces the sheet; closing it clears the request.
    const AccessRequest second = requestFor(QStringLiteral("https://gitea.example.org/verein/andere.git"));
    model->git()->setPendingAccess(second);
    ASSERT_NE(content.gitAccessSheet(), nullptr);
    EXPECT_EQ(content.gitAccessSheet()->request(), second);
    content.gitAccessSheet()->cancelButton()->click();
    EXPECT_FALSE(model->git()->pendingAccess());
    EXPECT_EQ(content.gitAccessSheet(), nullptr);
}

namespace {

// A plain smart-HTTP Git server (no Gitea behind it, as lighttpd with git
// http-backend) whose repository lives at "git/site.git" and that asks for
// anna's password on every request.
class GitAccessSheetPlainServer : public GitSiteFixture
{
protected:
    void TearDown() override
    {
        Keychain::remove(m_service, QStringLiteral("anna"));
        GitSiteFixture::TearDown();
    }

    void makePlainSite()
    {
        makeGitSite("blog", "git/site.git");
        m_server->requireCredentials("anna", "geheim", true);
        m_service = QStringLiteral("ravelsund-git:127.0.0.1:%1").arg(m_server->port());
        m_model = makeModel();
        awaitTask(m_model->siteOpening()->open(m_site));
        ASSERT_TRUE(m_model->git()->pendingAccess());
    }

    QString m_service;
};

} // namespace

TEST_F(GitAccessSheetPlainServer, ThePasswordIsCheckedThroughGitAndKeptForTheServer)
{
    makePlainSite();
    GitAccessSheet sheet(m_model, *m_model->git()->pendingAccess());
    QSignalSpy closed(&sheet, &QDialog::finished);
    EXPECT_FALSE(sheet.plainGitNote()->isVisibleTo(&sheet));
    sheet.accountField()->setText(QStringLiteral("anna"));
    sheet.tokenField()->setText(QStringLiteral("falsch"));
    awaitTask(sheet.go());
    EXPECT_EQ(sheet.problem(), "Der Server lehnt Konto oder Passwort ab. Bitte beides prüfen.");
    EXPECT_TRUE(sheet.plainGitNote()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.plainGitNote()->text(), "Kein Gitea-Server – Zugang wird über Git geprüft");
    // The field takes the account's password here, and says so.
    EXPECT_EQ(sheet.findChild<QLabel *>("tokenLabel")->text(), "Passwort");
    EXPECT_EQ(sheet.tokenField()->accessibleName(), "Passwort");
    EXPECT_EQ(sheet.tokenField()->placeholderText(), "Passwort oder Token");
    // Gitea's token page and advice are gone.
    EXPECT_FALSE(sheet.tokenPageButton() && sheet.tokenPageButton()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.findChild<QLabel *>("giteaTokenNote")->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.working());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(GitCredentials::hasKeychainEntry(m_service, QStringLiteral("anna")));
    EXPECT_FALSE(m_model->root());

    sheet.tokenField()->setText(QStringLiteral("geheim"));
    awaitTask(sheet.go());
    ASSERT_FALSE(sheet.problem()) << sheet.problem()->toStdString();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(GitCredentials::fromKeychain(m_service, QStringLiteral("anna")).token, "geheim");
    EXPECT_EQ(QSettings().value("git.account." + m_service).toString(), "anna");
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->root(), m_site);
    EXPECT_FALSE(git(m_site, {"config", "--get", "remote.origin.url"}).contains("geheim"));
    // Asking whether it is a Gitea carried nothing; the password went only
    // with Git's own requests.
    for (const GitHttpServer::LoggedRequest &request : m_server->requestLog()) {
        if (request.target.startsWith("/api/")) {
            EXPECT_TRUE(request.authorization.isEmpty()) << request.target.toStdString();
        }
    }
}

// "Konto für diese Website …" → another account → the access sheet asks for
// it → "Abbrechen": the site stays on the account it had, origin included;
// "Weiter" with the access: the address takes the account.
TEST_F(GitAccessSheetPlainServer, AnAccountChangeAppliesOnlyWithItsAccess)
{
    makeGitSite("blog", "git/site.git");
    m_service = QStringLiteral("ravelsund-git:127.0.0.1:%1").arg(m_server->port());
    helperKnowsAnna();
    m_model = makeModel();
    ContentView content(m_model);
    awaitTask(m_model->siteOpening()->open(m_site));
    ASSERT_EQ(m_model->mode(), SiteMode::Git);
    ASSERT_TRUE(settle());
    const QString before = git(m_site, {"config", "--get", "remote.origin.url"}).trimmed();

    // Nobody on this computer knows berta's password.
    m_home->setHelpers({});
    m_model->git()->launch(m_model->git()->setSiteAccount(QStringLiteral("berta")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.gitAccessSheet() && !m_model->siteOpening()->info(); }, 20000));
    // The sheet asks for berta; the working copy keeps its address until
    // the access is given.
    EXPECT_TRUE(content.gitAccessSheet()->request().origin.contains("berta@"));
    EXPECT_EQ(git(m_site, {"config", "--get", "remote.origin.url"}).trimmed(), before);
    content.gitAccessSheet()->cancelButton()->click();
    QTest::qWait(200);
    EXPECT_EQ(git(m_site, {"config", "--get", "remote.origin.url"}).trimmed(), before);
    EXPECT_EQ(m_model->root(), m_site);
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->git()->siteOrigin(), before);
    EXPECT_FALSE(m_model->git()->pendingAccess());

    // Given: the address takes the account, and the site opens with it.
    m_model->git()->launch(m_model->git()->setSiteAccount(QStringLiteral("anna")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.gitAccessSheet() && !m_model->siteOpening()->info(); }, 20000));
    EXPECT_EQ(git(m_site, {"config", "--get", "remote.origin.url"}).trimmed(), before);
    GitAccessSheet *sheet = content.gitAccessSheet();
    sheet->accountField()->setText(QStringLiteral("anna"));
    sheet->tokenField()->setText(QStringLiteral("tok"));
    awaitTask(sheet->go());
    const QString withAccount = QString(before).replace("http://", "http://anna@");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->siteOpening()->info() && !m_model->isBusy(); }, 20000));
    EXPECT_EQ(git(m_site, {"config", "--get", "remote.origin.url"}).trimmed(), withAccount);
    EXPECT_EQ(m_model->git()->siteOrigin(), withAccount);
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
}

#include "Model/Preview/SitePreview.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Git/SiteCloning.h"
#include "Model/Git/GitWorkspace.h"
#include "Git/GitCredentials.h"
#include "Git/Keychain.h"
#include "Hosting/TokenStore.h"
#include "Preview/StandInTools.h"
#include "Setup/CloneSheet.h"
#include "Setup/SiteFolderCheck.h"
#include "Support/FakeGitHub.h"
#include "Support/FixtureSites.h"
#include "Support/GitSiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/EmptyStateView.h"
#include "Window/GitAccessSheet.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>
#include <QSettings>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// The server's repository of the blog fixture (with its schemas), cloned
// through the model into the websites folder of a HOME of the test's own.
class CloneIntegration : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        // The test's own keychain entries, whatever server port they name.
        QSettings().setValue("clone.email", QString());
    }

    void TearDown() override
    {
        for (const auto &[service, account] : keychainEntries)
            Keychain::remove(service, account);
        for (const QString &login : logins)
            TokenStore::remove(TokenStore::gitHubService(), login);
        GitSiteFixture::TearDown();
    }

    // The fixture's repository on the loopback server, with the schemas
    // committed, asking for anna and the token.
    void serve(const QString &repository = "anna/site.git", const QString &token = "tok")
    {
        makeGitSite("blog", repository);
        m_server->requireCredentials("anna", token, true);
        m_model = makeModel();
        service = *GitCredentials::keychainService(m_url);
        keychainEntries.push_back({service, "anna"});
    }

    // The blog without its schemas and without node_modules, committed and
    // on the loopback server as OWNER/blog.git, asking for anna and the
    // password: a fresh clone has to install before it opens.
    void serveWithoutSchemas(const QString &owner = "anna", const QString &password = "tok")
    {
        m_site = copySite("blog", false);
        git(m_site, {"init", "-q", "-b", "main"});
        git(m_site, {"add", "-A"});
        git(m_site, {"-c", "user.name=A", "-c", "user.email=a@b", "commit", "-q", "-m", "Start"});
        m_srv = m_folder.path() + "/srv";
        QDir().mkpath(m_srv + "/" + owner);
        git(m_srv, {"init", "-q", "--bare", owner + "/blog.git"});
        git(m_site, {"push", "-q", m_srv + "/" + owner + "/blog.git", "main"});
        m_server = std::make_unique<GitHttpServer>(m_srv);
        m_server->requireCredentials("anna", password, true);
        m_url = m_server->url(owner + "/blog.git");
        m_model = makeModel();
        service = *GitCredentials::keychainService(m_url);
        keychainEntries.push_back({service, "anna"});
    }

    QString websites() const { return m_home->path() + "/Websites"; }

    QStringList websiteFolders() const
    {
        return QDir(websites()).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }

    void cloneGitea(const QString &url, std::optional<QString> token, const QString &email = "anna@verein.example",
                    const QString &keychainService = {})
    {
        awaitTask(m_model->cloning()->clone(url, keychainService.isEmpty() ? service : keychainService, "anna", std::move(token),
                                 "Anna Beispiel", email));
        // Never left busy; the opened site's first synchronisation may
        // still be running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_model->isBusy(); }, 10000));
    }

    QString error() const { return m_model->errorMessage().value_or(QString()); }

    QString service;
    std::vector<std::pair<QString, QString>> keychainEntries;
    QStringList logins;
};

TEST_F(CloneIntegration, AGiteaCloneWithANewTokenLandsInWebsitesKeepsTheTokenInTheKeychainAndOpens)
{
    serve("anna/site.git", "geheim-4711");
    ASSERT_FALSE(QFileInfo::exists(websites()));
    // A token typed into the address as well as into the field: the
    // address goes nowhere with it.
    const QString typed = QString(m_url).replace("http://", "http://anna:geheim-4711@");
    cloneGitea(typed, QStringLiteral(" geheim-4711\n"), QStringLiteral("  anna@verein.example\t"));

    const QString folder = websites() + "/site";
    ASSERT_EQ(error(), QString());
    EXPECT_EQ(m_model->root(), folder);
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(SiteFolderCheck::run(folder).originURL, m_url);
    EXPECT_EQ(GitCredentials::fromKeychain(service, "anna").token, "geheim-4711");
    QSettings settings;
    EXPECT_EQ(settings.value("git.account." + service).toString(), "anna");
    EXPECT_EQ(settings.value("clone.email").toString(), "anna@verein.example");
    EXPECT_EQ(settings.value("git.author").toString(), "Anna Beispiel");
    settings.sync();
    QDirIterator files(m_folder.path() + "/settings", QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("geheim-4711")) << file.fileName().toStdString();
    }
    EXPECT_FALSE(git(folder, {"config", "--list"}).contains("geheim-4711"));
    EXPECT_FALSE(m_model->status().contains("geheim-4711"));
}

TEST_F(CloneIntegration, TakenNamesCountOnAndAnEarlierCloneOfTheSameAddressOpensWithoutAskingOrCloning)
{
    serve();
    const QString elsewhere = m_folder.path() + "/Andere Websites";
    QSettings().setValue("git.websitesFolder", elsewhere);
    // "site" holds a working copy of another repository, "site-2" is a file.
    QDir().mkpath(elsewhere + "/site");
    git(elsewhere + "/site", {"init", "-q"});
    git(elsewhere + "/site", {"remote", "add", "origin", m_url + "x"});
    writeText(elsewhere + "/site-2", "kein Ordner");
    GitCredentials{"anna", "tok"}.saveToKeychain(service);

    cloneGitea(m_url, std::nullopt);
    ASSERT_EQ(error(), QString());
    EXPECT_EQ(m_model->root(), elsewhere + "/site-3");
    EXPECT_FALSE(QFileInfo::exists(websites()));
    EXPECT_EQ(QSettings().value("git.account." + service).toString(), "anna");

    // Again, with no token in the keychain: the earlier clone is found
    // before anything is asked, and opened as it is (the opening takes the
    // user's Git helper).
    Keychain::remove(service, "anna");
    helperKnowsAnna();
    writeText(elsewhere + "/site-3/eigene-notiz.txt", "bleibt");
    m_model = makeModel();
    cloneGitea(m_url, std::nullopt);
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(m_model->root(), elsewhere + "/site-3");
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/site-3/eigene-notiz.txt"));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{"site", "site-2", "site-3"}));
}

TEST_F(CloneIntegration, ANewTokenForAnEarlierCloneIsStillSavedWithTheSettings)
{
    serve();
    GitCredentials{"anna", "tok"}.saveToKeychain(service);
    cloneGitea(m_url, std::nullopt);
    ASSERT_EQ(error(), QString());
    m_model = makeModel();
    cloneGitea(m_url, QStringLiteral("tok"), "not-an-email");
    EXPECT_EQ(m_model->root(), websites() + "/site");
    EXPECT_EQ(GitCredentials::fromKeychain(service, "anna").token, "tok");
    // An implausible e-mail is not kept (the first clone's stays); the clone
    // goes on.
    EXPECT_EQ(QSettings().value("clone.email").toString(), "anna@verein.example");
}

TEST_F(CloneIntegration, FailuresBeforeAndDuringTheCloneLeaveNothingAndSayWhy)
{
    serve();
    GitCredentials{"anna", "falsch"}.saveToKeychain(service);
    const QString otherService = "ravelsund-git:gitea.example:3000";
    struct Case
    {
        const char *name;
        QString url;
        std::optional<QString> token;
        QString keychainService;
        QString expectedStart;
    };
    const Case cases[] = {
        {"no keychain entry", m_url, std::nullopt, "eigener-eintrag-" + QUuid::createUuid().toString(QUuid::Id128),
         "Schlüsselbund eigener-eintrag-"},
        {"refused token", m_url, std::nullopt, service, "Anmeldung abgelehnt. Bitte den Zugang (Token) prüfen."},
        {"no such repository", m_server->url("anna/fehlt.git"), QStringLiteral("tok"), service,
         "Der Server findet das Repository nicht (Fehler 404)."},
        {"plain http to another computer", "http://gitea.example:3000/anna/site.git", QStringLiteral("tok"),
         "ravelsund-git:gitea.example:3000",
         "Das Zugangs-Token wird nicht unverschlüsselt über http gesendet. Bitte die https-Adresse verwenden."},
        {"keychain entry of another server", m_url, std::nullopt, otherService,
         "Der Schlüsselbund-Eintrag „ravelsund-git:gitea.example:3000“ gehört zu einem anderen Server; das Token geht "
         "nur an seinen eigenen."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->setErrorMessage(std::nullopt);
        // What the window said before stays: the clone's own words go.
        m_model->setStatus("Gespeichert: start.md");
        cloneGitea(c.url, c.token, "anna@verein.example", c.keychainService);
        EXPECT_EQ(m_model->status(), "Gespeichert: start.md");
        EXPECT_TRUE(error().startsWith(c.expectedStart)) << error().toStdString();
        EXPECT_FALSE(error().contains("tok@"));
        EXPECT_EQ(m_model->root(), std::nullopt);
        EXPECT_TRUE(websiteFolders().isEmpty()) << websiteFolders().join(", ").toStdString();
    }
    EXPECT_FALSE(QSettings().contains("git.author"));
}

TEST_F(CloneIntegration, ARepositoryWithoutPackageJsonStaysInWebsitesUnopened)
{
    serve();
    const QString plain = m_folder.path() + "/plain";
    QDir().mkpath(plain);
    git(plain, {"init", "-q", "-b", "main"});
    writeText(plain + "/README.md", "Nur Text");
    git(plain, {"add", "-A"});
    git(plain, {"-c", "user.name=A", "-c", "user.email=a@b", "commit", "-q", "-m", "Start"});
    git(m_srv, {"init", "-q", "--bare", "anna/texte.git"});
    git(plain, {"push", "-q", m_srv + "/anna/texte.git", "main"});

    cloneGitea(m_server->url("anna/texte.git"), QStringLiteral("tok"));
    const QString folder = websites() + "/texte";
    EXPECT_EQ(error(), "Geholt nach " + folder
                           + ", aber nicht zu öffnen: Im Ordner gibt es keine package.json – das ist keine "
                             "Astro-Website.");
    EXPECT_TRUE(QFileInfo::exists(folder + "/README.md"));
    EXPECT_EQ(m_model->root(), std::nullopt);
    // The clone itself went well: no token saved, no settings written.
    EXPECT_FALSE(GitCredentials::hasKeychainEntry(service, "anna"));
    EXPECT_FALSE(QSettings().contains("git.author"));
}

TEST_F(CloneIntegration, DependenciesOfAFreshCloneAreInstalledOnlyWithConsent)
{
    serveWithoutSchemas();

    // npm stands in by linking the fixture's installed packages; the site's
    // own astro then generates the schemas with the real node.
    QTemporaryDir bin;
    const QByteArray searchPath = qgetenv("RAVELSUND_TEST_PATH");
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin.path()));
    const auto restore = qScopeGuard([&] { qputenv("RAVELSUND_TEST_PATH", searchPath); });
    writeScript(bin.filePath("npm"), "#!/bin/bash\nln -s '" + QFile::encodeName(fixtureSitePath("blog"))
                                         + "/node_modules' node_modules\n");
    QStringList asked;
    bool agree = false;
    m_model->cloning()->setCloneInstallConsent([&](QString command) -> QCoro::Task<bool> {
        asked << command;
        co_return agree;
    });

    cloneGitea(m_url, QStringLiteral("tok"));
    const QString folder = websites() + "/blog";
    EXPECT_EQ(error(), "Geholt nach " + folder
                           + ", aber nicht zu öffnen: Die Schemas fehlen im Repository, und die Abhängigkeiten wurden "
                             "nicht installiert.");
    const QString command = QFileInfo::exists(folder + "/package-lock.json") ? "npm ci" : "npm install";
    EXPECT_EQ(asked, QStringList{command});
    EXPECT_FALSE(QFileInfo::exists(folder + "/node_modules"));
    EXPECT_EQ(m_model->root(), std::nullopt);

    // Agreed: a clone in a folder of its own installs, generates and opens.
    QSettings().setValue("git.websitesFolder", m_folder.path() + "/Zweite");
    m_model->setErrorMessage(std::nullopt);
    agree = true;
    cloneGitea(m_url, QStringLiteral("tok"));
    ASSERT_EQ(error(), QString()) << error().toStdString();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(m_model->root(), m_folder.path() + "/Zweite/blog");
    EXPECT_GT(SiteFolderCheck::run(m_folder.path() + "/Zweite/blog").schemaCount, 0);
}

// The install of a fresh clone runs before any site is open: the empty
// window shows how far it got, in German, not only a spinner, and none of
// the installer's own lines.
TEST_F(CloneIntegration, TheInstallOfAFreshCloneShowsItsProgressInTheEmptyWindow)
{
    serveWithoutSchemas();

    // npm stands in: it says two lines, then waits at a gate the test
    // opens, then links the fixture's installed packages.
    QTemporaryDir bin;
    const QString gate = bin.filePath("weiter");
    const QByteArray searchPath = qgetenv("RAVELSUND_TEST_PATH");
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin.path()));
    const auto restore = qScopeGuard([&] { qputenv("RAVELSUND_TEST_PATH", searchPath); });
    writeScript(bin.filePath("npm"), "#!/bin/bash\necho 'npm WARN deprecated etwas@1.0.0'\n"
                                     "echo 'added 312 packages in 41s'\n"
                                     "while [ ! -e '" + QFile::encodeName(gate) + "' ]; do sleep 0.02; done\n"
                                     "ln -s '" + QFile::encodeName(fixtureSitePath("blog")) + "/node_modules' node_modules\n");
    ContentView window(m_model);
    m_model->cloning()->setCloneInstallConsent([](QString) -> QCoro::Task<bool> { co_return true; });
    auto *empty = window.findChild<EmptyStateView *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->shownProgress(), QString());

    m_model->cloning()->launch(m_model->cloning()->clone(m_url, service, "anna", QStringLiteral("tok"), "Anna Beispiel",
                                                         "anna@verein.example"));
    const QString installing = "Installiere die Pakete der Website … · 312 Pakete installiert";
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty->progressText() == installing; }, 60000))
        << empty->progressText().toStdString() << " / " << error().toStdString();
    EXPECT_TRUE(empty->shownProgress().startsWith("Installiere die Pakete der Website …"));
    EXPECT_EQ(m_model->status(), installing);
    EXPECT_TRUE(m_model->isBusy());

    writeText(gate, "");
    const QString folder = websites() + "/blog";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->root() == folder && !m_model->siteOpening()->info(); }, 120000))
        << error().toStdString();
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(empty->shownProgress(), QString());
    EXPECT_FALSE(m_model->status().startsWith("Installiere")) << m_model->status().toStdString();
}

// Through the real clone sheet and window: a site that was fetched but does
// not open yet (its tools are missing) keeps the password typed into the
// sheet, its alert offers the environment check for that folder, and a
// later access sheet names the account, not a part of the address.
TEST_F(CloneIntegration, AFetchedSiteThatDoesNotOpenYetKeepsThePasswordAndOffersTheCheck)
{
    serveWithoutSchemas("git", "geheim");

    RecordingDialogPresenter presenter;
    // The question before installing is declined; the alert after it
    // offers the check.
    presenter.answers << "Nicht installieren" << "Umgebung prüfen …";
    ContentView window(m_model);
    auto *sheet = new CloneSheet(m_model, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QTest::keyClicks(sheet->urlField(), m_url);
    sheet->accountField()->setText("anna");
    QTest::keyClicks(sheet->tokenField(), "geheim");
    sheet->authorField()->setText("Anna Beispiel");
    sheet->emailField()->setText("anna@verein.example");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->cloneButton()->isEnabled(); }, 10000));
    QTest::mouseClick(sheet->cloneButton(), Qt::LeftButton);
    // The alert, then what the clone proved is kept.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return presenter.requests.size() >= 2 && QSettings().contains("git.author"); }, 60000));

    const QString folder = websites() + "/blog";
    const AlertRequest failed = presenter.requests[1];
    EXPECT_TRUE(failed.message.startsWith("Geholt nach " + folder + ", aber nicht zu öffnen"))
        << failed.message.toStdString();
    EXPECT_EQ(GitCredentials::fromKeychain(service, "anna").token, "geheim");
    EXPECT_EQ(QSettings().value("git.account." + service).toString(), "anna");
    EXPECT_EQ(QSettings().value("git.author").toString(), "Anna Beispiel");
    ASSERT_FALSE(failed.buttons.isEmpty());
    EXPECT_EQ(failed.buttons[0].text, "Umgebung prüfen …");
    EXPECT_EQ(m_model->preview()->checkedFolder(), folder);

    GitAccessSheet access(m_model, AccessRequest{QUuid::createUuid(), folder, m_url});
    EXPECT_EQ(access.accountField()->text(), "anna");
}

// Through the real sheet: a wrong password, then the sheet again. What the
// person typed as the name for changes is still there (not the login's
// name), and the successful clone makes it the name for changes.
TEST_F(CloneIntegration, TheNameTypedIntoTheSheetOutlastsAWrongPassword)
{
    serve("anna/site.git", "geheim");
    QSettings().setValue("git.author", "Altes Konto");
    RecordingDialogPresenter presenter;
    ContentView window(m_model);
    const auto cloneWith = [&](const QString &password) {
        auto *sheet = new CloneSheet(m_model, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        sheet->urlField()->setText(m_url);
        sheet->accountField()->setText("anna");
        sheet->emailField()->setText("anna@verein.example");
        QTest::keyClicks(sheet->tokenField(), password);
        return sheet;
    };

    CloneSheet *first = cloneWith("falsch");
    EXPECT_EQ(first->authorField()->text(), "Altes Konto");
    first->authorField()->selectAll();
    QTest::keyClicks(first->authorField(), "Anna Beispiel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->cloneButton()->isEnabled(); }, 10000));
    QTest::mouseClick(first->cloneButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.requests.isEmpty() && !m_model->isBusy(); }, 60000));
    EXPECT_TRUE(presenter.requests[0].message.startsWith("Anmeldung abgelehnt.")) << presenter.requests[0].message.toStdString();
    EXPECT_EQ(m_model->root(), std::nullopt);

    CloneSheet *second = cloneWith("geheim");
    EXPECT_EQ(second->authorField()->text(), "Anna Beispiel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->cloneButton()->isEnabled(); }, 10000));
    QTest::mouseClick(second->cloneButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->root() == websites() + "/site" && !m_model->isBusy(); }, 60000))
        << error().toStdString();
    EXPECT_EQ(QSettings().value("git.author").toString(), "Anna Beispiel");
    auto *third = new CloneSheet(m_model, &window);
    third->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(third->authorField()->text(), "Anna Beispiel");
    third->close();
}

TEST_F(CloneIntegration, AKeychainThatRefusesTheSaveStillOpensTheSiteWithItsSettings)
{
    // libsecret connects to the session bus once per process: this test
    // needs a process where nothing used the keychain yet (as under ctest).
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_folder.path()) + "/kein-bus");
    bool unreachable = false;
    try {
        Keychain::find("ravelsund-git:probe", "anna");
    } catch (const Keychain::Failure &) {
        unreachable = true;
    }
    if (!unreachable) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        GTEST_SKIP() << "the keychain was already connected in this process";
    }
    makeGitSite("blog", "anna/site.git");
    // The opening gets by without the keychain: the user's Git helper knows anna.
    helperKnowsAnna();
    m_model = makeModel();
    service = *GitCredentials::keychainService(m_url);
    cloneGitea(m_url, QStringLiteral("tok"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

    EXPECT_TRUE(error().startsWith("Geholt, aber das Token wurde nicht gespeichert: libgit2 (")) << error().toStdString();
    EXPECT_TRUE(error().contains("Schlüsselbund " + service + "/anna: ")) << error().toStdString();
    EXPECT_EQ(m_model->root(), websites() + "/site");
    QSettings settings;
    EXPECT_EQ(settings.value("git.account." + service).toString(), "anna");
    EXPECT_EQ(settings.value("git.author").toString(), "Anna Beispiel");
}

// GitHub's web address on the loopback Git server, its API on the fake.
class GitHubCloneIntegration : public CloneIntegration
{
protected:
    void serveGitHub()
    {
        makeGitSite("blog", "verein/site.git");
        m_server->requireCredentials(anna, "gho_anna", true);
        QSettings settings;
        settings.setValue("github.webBase", QString("http://127.0.0.1:%1/").arg(m_server->port()));
        settings.setValue("github.apiBase", github.apiBase().toString());
        settings.setValue("github.clientID", github.clientID);
    }

    void signedIn(const QString &token)
    {
        logins << anna;
        TokenStore::save(GitHubDeviceFlow::Token{token}, TokenStore::gitHubService(), anna);
        GitWorkspace::rememberGitHubAccount(anna, 4711);
        QSettings().setValue("github.login", anna);
    }

    const QString anna = "anna-" + QString::number(QCoreApplication::applicationPid());
    FakeGitHub github;
};

TEST_F(GitHubCloneIntegration, TheSignedInAccountClonesAndOnlyTheAuthorIsKept)
{
    serveGitHub();
    github.addAccount("gho_anna", {anna, 4711, "Anna"});
    signedIn("gho_anna");
    // The loopback server speaks plain http, where the opening takes the
    // user's Git helper, not the app's sign-in.
    m_home->setHelpers({m_home->writeHelper("helper", "username=" + anna + "\\npassword=gho_anna\\n")});
    m_model = makeModel();
    ASSERT_EQ(m_model->git()->gitHubLogin(), anna);

    awaitTask(m_model->cloning()->cloneFromGitHub(m_url, "Anna Beispiel"));
    ASSERT_EQ(error(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_model->isBusy(); }, 10000)); // (the first synchronisation)
    EXPECT_EQ(m_model->root(), websites() + "/site");
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    QSettings settings;
    EXPECT_EQ(settings.value("git.author").toString(), "Anna Beispiel");
    EXPECT_EQ(settings.value("clone.email").toString(), QString());
    EXPECT_FALSE(GitCredentials::hasKeychainEntry(*GitCredentials::keychainService(m_url), anna));
}

TEST_F(GitHubCloneIntegration, WithoutAnAccountNothingHappensAndOtherServersGetNoToken)
{
    serveGitHub();
    // Nobody signed in: nothing at all.
    m_model = makeModel();
    awaitTask(m_model->cloning()->cloneFromGitHub(m_url, "Anna"));
    EXPECT_EQ(m_model->errorMessage(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(websites()));

    // Signed in, but the token is gone from the keychain.
    signedIn("gho_anna");
    m_model = makeModel();
    ASSERT_EQ(m_model->git()->gitHubLogin(), anna);
    TokenStore::remove(TokenStore::gitHubService(), anna);
    awaitTask(m_model->cloning()->cloneFromGitHub(m_url, "Anna"));
    EXPECT_EQ(error(), "Zugang konnte nicht erneuert werden, bitte neu anmelden (nicht angemeldet).");
    EXPECT_FALSE(m_model->isBusy());

    // An address on another server (or another port of this one).
    for (const QString &url : {QString("https://gitea.example/verein/site.git"),
                               QString("http://127.0.0.1:%1/verein/site.git").arg(m_server->port() + 1)}) {
        m_model->setErrorMessage(std::nullopt);
        awaitTask(m_model->cloning()->cloneFromGitHub(url, "Anna"));
        EXPECT_EQ(error(), "Das ist keine Adresse auf 127.0.0.1. Für andere Server „Gitea“ wählen.");
    }
    EXPECT_TRUE(websiteFolders().isEmpty());
    EXPECT_FALSE(QSettings().contains("git.author"));
}

} // namespace

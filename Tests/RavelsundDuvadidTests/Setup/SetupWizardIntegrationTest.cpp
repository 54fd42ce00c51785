/*
 * Takes the setup wizard from choosing a site folder to the opened site, against Git and API
 * servers on this machine, and then checks what arrived in the repository, the keychain and the
 * settings. The navigation helpers build on one another: each creates a wizard, chooses the folder
 * held in site and presses forward until the wanted page, and forward() returns when the wizard
 * has stopped working. Refusals are part of the subject, so the last helper of a chain leaves it
 * to the test to say which page the wizard ended on. Keychain entries outlive the process, which
 * is why the fixture removes those its own servers and logins left.
 */
#include "Setup/SetupWizard.h"
#include "Model/Opening/SiteOpening.h"
#include "Setup/SiteCreation.h"
#include "Model/Git/GitWorkspace.h"

#include "Git/GitCredentials.h"
#include "Git/Keychain.h"
#include "Hosting/TokenStore.h"
#include "Model/SiteFixture.h"
#include "Support/FakeGitHub.h"
#include "Support/FakeGitea.h"
#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"
#include "Support/RecordingWorkspace.h"
#include "Support/SlowKeyring.h"
#include "Support/TemporaryGitHome.h"
#include "Support/TextFiles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

using Step = SetupWizard::Step;

namespace {

// A login of this test program alone: GitHub tokens in the keychain are
// shared by every test program that runs at the same time.
QString ownLogin(const QString &name)
{
    // In process 1234 "anna" becomes "anna-1234", so two programs running at once use different
    // keychain entries.
    return name + QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
}

// A site folder to set up, the loopback Git server with empty repositories
// (pushes need anna/tok or the GitHub login and its token), a Gitea API on
// the same server, GitHub's API on its fake and GitHub's web address on the
// Git server.
class SetupWizardIntegration : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        // Comes before the first git command below, so that Git already runs with the temporary
        // home.
        home = std::make_unique<TemporaryGitHome>();
        site = m_folder.filePath("verein");
        QDir().mkpath(site);
        ASSERT_TRUE(copyFixtureSite("blog", site, false));
        const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
        // QFile::copy creates no directories, so the schema folder is made before the files are
        // copied into it.
        QDir().mkpath(site + "/.astro/collections");
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), site + "/.astro/collections/" + file);

        srv = m_folder.filePath("srv");
        // The paths below srv are also the paths of the addresses, so anna/site.git is served as
        // owner anna and repository site.
        for (const QString &repository : {"anna/site.git", "anna/zwei.git", "verein/site.git"}) {
            QDir().mkpath(srv + "/" + repository);
            // Bare and without a commit: main is just the name HEAD points to, and the branch
            // comes into being with the first upload.
            git(srv + "/" + repository, {"init", "-q", "--bare", "-b", "main"});
        }
        gitea.addToken("tok", "anna");
        // The API offers site and zwei as empty and writable, voll as not empty and lesen as
        // read-only. The last two have no repository on disk, because the wizard turns them down
        // from the API's answer before Git is used.
        gitea.addRepository({"anna", "site", true, true, {"tok"}});
        gitea.addRepository({"anna", "zwei", true, true, {"tok"}});
        gitea.addRepository({"anna", "voll", true, false, {"tok"}});
        gitea.addRepository({"anna", "lesen", false, true, {}});
        server = std::make_unique<GitHttpServer>(srv);
        server->requireCredentials("anna", "tok", false);
        // API and Git answer on one port, so the address typed into the wizard serves for both the
        // check and the upload.
        server->answerApiFrom(&gitea);

        QSettings settings;
        // The port is known once the server exists, so the GitHub addresses are written to the
        // settings after it.
        settings.setValue("github.webBase", QString("http://127.0.0.1:%1/").arg(server->port()));
        settings.setValue("github.apiBase", github.apiBase().toString());
        settings.setValue("github.clientID", github.clientID);
    }

    // Undone in dependent order: the wizard before the model it uses, the model's tasks before the
    // server they may be talking to, and the temporary home last.
    void TearDown() override
    {
        // A finished wizard may already have deleted itself. The pointer is null then, and
        // deleting null does nothing.
        delete wizard.data();
        // A test that stopped before its first wizard has no model.
        if (model) {
            SiteModel::finishRunningTasks(10s);
            model.reset();
        }
        // The keychain entry is named after the server's address, so it is removed while the
        // server still exists to give it.
        if (const std::optional<QString> service = GitCredentials::keychainService(server->url("x")))
            Keychain::remove(*service, "anna");
        // The login names were collected as the tests signed in. Their tokens would otherwise stay
        // in the keychain after the program ends.
        for (const QString &login : logins)
            TokenStore::remove(TokenStore::gitHubService(), login);
        SiteFixture::TearDown();
        server.reset();
        home.reset();
    }

    // Puts a signed-in account wherever it is looked for: the token in the keychain, the id and
    // login in what the application remembers, and the same token at the fake API. The token is
    // "gho_" plus the login, which lets the tests name it in repository rights.
    void signInToGitHub(const QString &login, qint64 id)
    {
        // Noted before the token is saved, so TearDown removes it even if a later line fails.
        logins << login;
        TokenStore::save(GitHubDeviceFlow::Token{"gho_" + login}, TokenStore::gitHubService(), login);
        GitWorkspace::rememberGitHubAccount(login, id);
        QSettings().setValue("github.login", login);
        github.addAccount("gho_" + login, {login, id, "Anna Beispiel"});
    }

    // A test that needs several wizards gets them on one model, as a person would who sets up a
    // second site in the same session.
    void makeWizard()
    {
        if (!model) {
            model = makeModel();
            // An hour is far longer than a test takes, so no timed sync comes between its steps.
            model->git()->setSyncDelays({1h, 1h});
        }
        // Held by a QPointer, so the tests and TearDown can tell whether the wizard still exists
        // after its last page.
        wizard = new SetupWizard(model, {}, nullptr, m_folder.path());
        wizard->show();
    }

    // Presses forward and waits for the wizard's work to end. A failed assertion in here leaves
    // just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void forward()
    {
        // A click on a disabled button is ignored, and the test would go on with the wrong page.
        // The button's text in the message tells which page it was.
        ASSERT_TRUE(wizard->forwardButton()->isEnabled()) << wizard->forwardButton()->text().toStdString();
        QTest::mouseClick(wizard->forwardButton(), Qt::LeftButton);
        // After the last page the wizard may be gone, so null is tested before the state is read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.isNull() || !wizard->state().working; }, 60000));
        QApplication::processEvents();
    }

    // Searches just the page on top of the stack. A field of another page gives null, so finding
    // one also shows that the wizard is where the test takes it to be.
    template <class T> T *shown(const QString &name) const
    {
        return wizard->findChild<QStackedWidget *>()->currentWidget()->findChild<T *>(name);
    }

    void type(const QString &field, const QString &text)
    {
        auto *edit = shown<QLineEdit>(field);
        ASSERT_TRUE(edit) << field.toStdString();
        // The old text is selected and deleted first, so a second call replaces what the first
        // typed, and an empty text clears the field. Key events are used because they raise the
        // edit signals of a person's typing, which setText() does not all raise.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // From the start to the destination, with the site folder chosen.
    void toDestination(const QString &destination)
    {
        // Starts a new wizard on every call. The member then points to the new one, so a test that
        // loops deletes the old wizard first.
        makeWizard();
        QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(forward());
        // Hands the folder over directly, without a file dialog. A test sets up another site by
        // changing the member site beforehand.
        wizard->chooseFolder(site);
        ASSERT_NO_FATAL_FAILURE(forward());
        ASSERT_EQ(wizard->step(), Step::destination);
        QTest::mouseClick(shown<QAbstractButton>(destination), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(forward());
    }

    // On to the Gitea access page for a repository of the loopback server.
    void toGiteaAccess(const QString &address)
    {
        // Ends with the check of the address. A server that is not accepted keeps the wizard on
        // the address page, so the step reached is left to the caller.
        ASSERT_NO_FATAL_FAILURE(toDestination("destinationGitea"));
        ASSERT_EQ(wizard->step(), Step::giteaRepo);
        ASSERT_NO_FATAL_FAILURE(type("repoAddressField", address));
        ASSERT_NO_FATAL_FAILURE(forward());
    }

    // Needs signInToGitHub() first, as the account page lets nobody on without an account. The
    // last press checks the repository: accepted it leads to the upload page, refused it stays.
    void toGitHubRepository(const QString &address)
    {
        ASSERT_NO_FATAL_FAILURE(toDestination("destinationGitHub"));
        ASSERT_EQ(wizard->step(), Step::githubAccount);
        ASSERT_NO_FATAL_FAILURE(forward());
        ASSERT_EQ(wizard->step(), Step::githubRepo);
        ASSERT_NO_FATAL_FAILURE(type("gitHubAddressField", address));
        ASSERT_NO_FATAL_FAILURE(forward());
    }

    // Waits for the site to be open and settled; says what it saw when not.
    ::testing::AssertionResult siteOpened(const QString &folder)
    {
        // All three are needed: the root may be set while the opening is still under way, and the
        // opening may be over while the model is still busy.
        if (QTest::qWaitFor([&] { return model->root() == folder && !model->siteOpening()->info() && !model->isBusy(); }, 60000))
            return ::testing::AssertionSuccess();
        // The wizard may be gone by now, so its problem text is read just if it still exists.
        return ::testing::AssertionFailure()
               << "root " << model->root().value_or("-").toStdString() << ", opening " << model->siteOpening()->info().has_value()
               << ", busy " << model->isBusy() << ", access asked " << model->git()->pendingAccess().has_value()
               << ", error " << model->errorMessage().value_or("-").toStdString() << ", wizard problem "
               << (wizard ? wizard->shownProblem().toStdString() : "-");
    }

    // The path "x" does not matter, as the keychain service is kept per server and not per
    // repository.
    QString service() const { return *GitCredentials::keychainService(server->url("x")); }

    std::unique_ptr<TemporaryGitHome> home;
    QString site, srv;
    // The server is given a pointer to this object. Declared before the server, it is also
    // destroyed after it.
    FakeGitea gitea;
    FakeGitHub github;
    std::unique_ptr<GitHttpServer> server;
    std::shared_ptr<SiteModel> model;
    QPointer<SetupWizard> wizard;
    QStringList logins;
};

} // namespace

// Goes through the wizard twice on one model: first with a typed token, then for a second site
// with the one stored by the first.
TEST_F(SetupWizardIntegration, ExistingFolderGoesToAnEmptyGiteaRepositoryAndOpensInGitMode)
{
    // The blanks around the address are there on purpose; the commit checked below must carry it
    // without them.
    QSettings().setValue("clone.email", " anna@verein.example ");
    ASSERT_NO_FATAL_FAILURE(toGiteaAccess(server->url("anna/site.git")));
    ASSERT_EQ(wizard->step(), Step::giteaAccess) << wizard->shownProblem().toStdString();
    EXPECT_EQ(wizard->state().account, "anna") << "the owner part, as no account was stored";
    EXPECT_EQ(shown<QLineEdit>("tokenField")->placeholderText(), "Token aus Gitea");
    EXPECT_EQ(shown<QLabel>("tokenLabel")->text(), "Token");
    EXPECT_FALSE(wizard->forwardButton()->isEnabled());
    EXPECT_EQ(shown<QLabel>("accessFooter")->text(), "„Prüfen und weiter“ prüft das Token und sieht nach, ob es "
                                                     "anna/site gibt, ob es leer ist und ob du hineinschreiben darfst.");
    // Has to exist before the click, so that the address is recorded instead of being opened in a
    // browser.
    RecordingWorkspace workspace;
    QTest::mouseClick(shown<QPushButton>("openTokenPage"), Qt::LeftButton);
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>{QUrl(server->url("user/settings/applications"))});

    // Typed with blanks, as a copied token may be. The check accepts it, and the keychain holds
    // "tok" without them.
    ASSERT_NO_FATAL_FAILURE(type("tokenField", " tok "));
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::upload) << wizard->shownProblem().toStdString();
    EXPECT_EQ(wizard->forwardButton()->text(), "Hochladen und öffnen");
    QStringList plan;
    for (QLabel *line : wizard->findChildren<QLabel *>("planLine"))
        plan << line->text();
    EXPECT_EQ(plan, QStringList({"Git im Ordner anlegen", "alle Dateien committen", "nach anna/site hochladen",
                                 "den Ordner im Git-Modus öffnen: Gesichert wird auf den Entwurf, „Veröffentlichen“ "
                                 "bringt ihn live"}));
    ASSERT_NO_FATAL_FAILURE(type("authorField", "Anna Beispiel"));
    ASSERT_NO_FATAL_FAILURE(forward());

    ASSERT_TRUE(siteOpened(site));
    // Both ends are allowed, deleted or just hidden.
    EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(model->mode(), SiteMode::Git);
    // Read from the bare repository on the server, so the commit was really uploaded, with the
    // typed name and the address from the settings.
    EXPECT_EQ(git(srv + "/anna/site.git", {"log", "-1", "--format=%s|%an|%ae", "main"}).trimmed(),
              "Website für Ravelsund eingerichtet|Anna Beispiel|anna@verein.example");
    EXPECT_EQ(git(site, {"remote", "get-url", "origin"}).trimmed(), server->url("anna/site.git"));
    // Token, account, author and repository are kept once the upload has worked; the second round
    // below lives on them.
    EXPECT_EQ(GitCredentials::fromKeychain(service(), "anna").token, "tok");
    QSettings settings;
    EXPECT_EQ(settings.value("git.account." + service()).toString(), "anna");
    EXPECT_EQ(settings.value("git.author").toString(), "Anna Beispiel");
    EXPECT_EQ(settings.value("setup.giteaRepository").toString(), server->url("anna/site.git"));

    // A second site to the same server takes the stored token.
    site = m_folder.filePath("chor");
    QDir().mkpath(site);
    ASSERT_TRUE(copyFixtureSite("blog", site, false));
    QDir().mkpath(site + "/.astro/collections");
    for (const QString &file : QDir(fixtureSitePath("blog") + "/.astro/collections").entryList(QDir::Files))
        QFile::copy(fixtureSitePath("blog") + "/.astro/collections/" + file, site + "/.astro/collections/" + file);
    // Without the remembered account the wizard takes the owner part of the address again, anna,
    // and finds the stored token under that name.
    settings.remove("git.account." + service());
    ASSERT_NO_FATAL_FAILURE(toGiteaAccess(server->url("anna/zwei.git")));
    ASSERT_EQ(wizard->step(), Step::giteaAccess);
    EXPECT_EQ(shown<QLineEdit>("tokenField")->placeholderText(),
              "Im Schlüsselbund vorhanden – nur zum Ersetzen eingeben");
    // The token field is left empty. In the first round that kept forward off; now the stored
    // token is enough.
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::upload) << wizard->shownProblem().toStdString();
    // No author is typed this time, because the first round stored the name.
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_TRUE(siteOpened(site));
    EXPECT_EQ(model->mode(), SiteMode::Git);
    // The second upload writes the account back that was removed above.
    EXPECT_EQ(settings.value("git.account." + service()).toString(), "anna");
    EXPECT_EQ(git(srv + "/anna/zwei.git", {"log", "-1", "--format=%s", "main"}).trimmed(),
              "Website für Ravelsund eingerichtet");
}

// A keyring that answers slowly holds up the wizard's keychain work, never
// its steps: the keychain is asked before the access page shows, the typed
// token is stored after the upload, and for a second site the stored one is
// found and read for the check and the upload; every step goes on (its
// forward button enables, the site opens). How long the GUI thread is held
// meanwhile is measured by the wizard's upload benchmark.
TEST_F(SetupWizardIntegration, ASlowKeyringNeverHoldsUpTheWizard)
{
    // The upload's forward rule wants an e-mail address, and this HOME's Git
    // names none: without it "Hochladen und öffnen" stays off, keyring or not.
    QSettings().setValue("clone.email", "anna@verein.example");
    // Both folders are prepared before the slow keyring starts, so the rounds consist of the
    // wizard's work alone.
    const QString first = site;
    const QString second = m_folder.filePath("chor");
    QDir().mkpath(second);
    ASSERT_TRUE(copyFixtureSite("blog", second, false));
    QDir().mkpath(second + "/.astro/collections");
    for (const QString &file : QDir(fixtureSitePath("blog") + "/.astro/collections").entryList(QDir::Files))
        QFile::copy(fixtureSitePath("blog") + "/.astro/collections/" + file, second + "/.astro/collections/" + file);

    SlowKeyring keyring;
    // Without a keyring service the token could not be stored or found, so the test stops here
    // with the reason.
    ASSERT_TRUE(keyring.running()) << "no Secret Service in this session";
    struct Round
    {
        QString folder;
        QString repository;
        bool stored;
    };
    // The order matters: the first round has to type the token, and storing it is what makes the
    // second round find one.
    for (const Round &round : {Round{first, "anna/site.git", false}, Round{second, "anna/zwei.git", true}}) {
        SCOPED_TRACE(round.repository.toStdString());
        site = round.folder;
        ASSERT_NO_FATAL_FAILURE(toDestination("destinationGitea"));
        ASSERT_EQ(wizard->step(), Step::giteaRepo);
        ASSERT_NO_FATAL_FAILURE(type("repoAddressField", server->url(round.repository)));
        ASSERT_NO_FATAL_FAILURE(forward());
        ASSERT_EQ(wizard->step(), Step::giteaAccess) << wizard->shownProblem().toStdString();
        // Asked as soon as the page shows, so the keychain's answer must be in by then, however
        // slow it is.
        EXPECT_EQ(wizard->hasStoredToken(), round.stored);
        if (round.stored)
            EXPECT_EQ(shown<QLineEdit>("tokenField")->placeholderText(),
                      "Im Schlüsselbund vorhanden – nur zum Ersetzen eingeben");
        else
            ASSERT_NO_FATAL_FAILURE(type("tokenField", "tok"));
        ASSERT_NO_FATAL_FAILURE(forward());
        ASSERT_EQ(wizard->step(), Step::upload) << wizard->shownProblem().toStdString();
        ASSERT_NO_FATAL_FAILURE(type("authorField", "Anna Beispiel"));
        ASSERT_NO_FATAL_FAILURE(forward());
        ASSERT_TRUE(siteOpened(round.folder));
        EXPECT_EQ(model->mode(), SiteMode::Git);
        EXPECT_EQ(git(srv + "/" + round.repository, {"log", "-1", "--format=%s", "main"}).trimmed(),
                  "Website für Ravelsund eingerichtet");
        // Holds after both rounds: the first stored the token, and the second left it as it was.
        EXPECT_EQ(GitCredentials::fromKeychain(service(), "anna").token, "tok");
        // The next round assigns a new wizard to the same pointer, so this one is deleted first
        // and does not linger beside it.
        delete wizard.data();
    }
}

// A server that is no Gitea (git http-backend behind Basic authentication):
// account and password are checked through Git, kept per server, and the
// site goes up as to a Gitea.
TEST_F(SetupWizardIntegration, APlainGitServerIsAskedThroughGit)
{
    QSettings().setValue("clone.email", "anna@verein.example");
    // Serves the same repositories on a port of its own. That makes it another server to the
    // keychain, with its own entry, and no API is attached to it.
    GitHttpServer plain(srv);
    plain.requireCredentials("anna", "geheim", true);
    const QString plainService = *GitCredentials::keychainService(plain.url("x"));
    // TearDown removes just the entry of the fixture's server. The guard removes this one, also
    // when an assertion ends the test early.
    const auto forget = qScopeGuard([&] { Keychain::remove(plainService, "anna"); });
    ASSERT_NO_FATAL_FAILURE(toGiteaAccess(plain.url("verein/site.git")));
    ASSERT_EQ(wizard->step(), Step::giteaAccess) << wizard->shownProblem().toStdString();
    EXPECT_TRUE(wizard->state().plainGit);
    EXPECT_EQ(wizard->state().account, "") << "the path names no account";
    EXPECT_TRUE(shown<QLabel>("plainGitNote")->isVisibleTo(wizard));
    EXPECT_EQ(shown<QLabel>("plainGitNote")->text(), "Kein Gitea-Server – Zugang wird über Git geprüft");
    EXPECT_EQ(shown<QLineEdit>("tokenField")->placeholderText(), "Passwort oder Token");
    EXPECT_EQ(shown<QLabel>("tokenLabel")->text(), "Passwort");

    // The account has to be typed here: verein in the path is taken as a plain folder name, where
    // a Gitea address would have suggested its owner.
    ASSERT_NO_FATAL_FAILURE(type("accountField", "anna"));
    ASSERT_NO_FATAL_FAILURE(type("tokenField", "falsch"));
    ASSERT_NO_FATAL_FAILURE(forward());
    // The refused password leaves the wizard on the page with the account still filled in, so
    // correcting the password is enough to go on.
    EXPECT_EQ(wizard->step(), Step::giteaAccess);
    EXPECT_EQ(wizard->shownProblem(), "Der Server lehnt Konto oder Passwort ab. Bitte beides prüfen.");

    ASSERT_NO_FATAL_FAILURE(type("tokenField", "geheim"));
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::upload) << wizard->shownProblem().toStdString();
    ASSERT_NO_FATAL_FAILURE(type("authorField", "Anna Beispiel"));
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_TRUE(siteOpened(site));
    EXPECT_EQ(model->mode(), SiteMode::Git);
    EXPECT_EQ(git(srv + "/verein/site.git", {"log", "-1", "--format=%s", "main"}).trimmed(),
              "Website für Ravelsund eingerichtet");
    // The remote address carries neither account nor password; those are in the settings and the
    // keychain.
    EXPECT_EQ(git(site, {"remote", "get-url", "origin"}).trimmed(), plain.url("verein/site.git"));
    EXPECT_EQ(GitCredentials::fromKeychain(plainService, "anna").token, "geheim");
    EXPECT_EQ(QSettings().value("git.account." + plainService).toString(), "anna");
    // This server is local to the test and goes before TearDown runs, so the model's tasks that
    // may still use it are finished here.
    SiteModel::finishRunningTasks(10s);
}

// Each row fails a different check of the access page, and the wizard has to say which one and
// stay there.
TEST_F(SetupWizardIntegration, GiteaRefusalsAreNamedAndTheWizardStays)
{
    struct Case
    {
        QString label;
        QString repository;
        QString token;
        Step step;
        QString text;
    };
    // The first row sends a wrong token for a good repository. The other three send the good token
    // for a repository that is missing, not empty or read-only.
    const Case cases[] = {
        {"token refused", "anna/site.git", "falsch", Step::giteaAccess,
         "Gitea lehnt das Token ab. Bitte prüfen, ob es vollständig kopiert ist."},
        {"repository missing", "anna/fehlt.git", "tok", Step::giteaAccess,
         "anna/fehlt gibt es nicht, oder du hast noch keinen Zugriff. Adresse prüfen oder den Admin bitten, dich als "
         "Mitarbeiter einzutragen."},
        {"not empty", "anna/voll.git", "tok", Step::giteaAccess,
         "anna/voll ist nicht leer. Liegt die Website schon dort, „Aus Git holen“ nehmen; sonst den Admin um ein "
         "leeres Repository bitten."},
        {"read-only", "anna/lesen.git", "tok", Step::giteaAccess,
         "In anna/lesen darfst du nur lesen. Den Admin bitten, dir unter Einstellungen → Mitarbeiter das Recht "
         "„Schreiben“ zu geben."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        ASSERT_NO_FATAL_FAILURE(toGiteaAccess(server->url(c.repository)));
        ASSERT_EQ(wizard->step(), Step::giteaAccess) << wizard->shownProblem().toStdString();
        ASSERT_NO_FATAL_FAILURE(type("tokenField", c.token));
        ASSERT_NO_FATAL_FAILURE(forward());
        EXPECT_EQ(wizard->step(), c.step);
        EXPECT_EQ(wizard->shownProblem(), c.text);
        // The refused repository is not kept in the state, so the upload page cannot be reached
        // with it.
        EXPECT_FALSE(wizard->state().repository);
        EXPECT_FALSE(wizard->progressShown());
        // A new wizard for each row, so that no text or state of one refusal is left for the next.
        delete wizard.data();
    }

    // No Gitea at the address: a web server answers with a page.
    gitea.htmlOnly = true;
    ASSERT_NO_FATAL_FAILURE(toGiteaAccess(server->url("anna/site.git")));
    EXPECT_EQ(wizard->step(), Step::giteaRepo);
    EXPECT_EQ(wizard->shownProblem(), "Unter dieser Adresse antwortet kein Gitea.");
    EXPECT_FALSE(wizard->state().api);
}

// The folder is free when the wizard checks the access and is connected elsewhere before the
// upload. The upload has to look again and not rely on what was true a few pages earlier.
TEST_F(SetupWizardIntegration, AFolderConnectedMeanwhileIsNotUploaded)
{
    ASSERT_NO_FATAL_FAILURE(toGiteaAccess(server->url("anna/site.git")));
    ASSERT_NO_FATAL_FAILURE(type("tokenField", "tok"));
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::upload);
    ASSERT_NO_FATAL_FAILURE(type("authorField", "Anna"));
    ASSERT_NO_FATAL_FAILURE(type("emailField", "anna@verein.example"));
    // Done outside the wizard while its upload page is open, as another program or person might.
    git(site, {"init", "-q", "-b", "main"});
    git(site, {"remote", "add", "origin", "https://git.example.org/bert/site.git"});
    ASSERT_NO_FATAL_FAILURE(forward());
    EXPECT_EQ(wizard->step(), Step::upload);
    EXPECT_EQ(wizard->shownProblem(), "Der Ordner ist schon mit https://git.example.org/bert/site.git verbunden.");
    EXPECT_TRUE(wizard->isVisible());
    // The refusal leaves no half-finished setup: the site is not opened, and neither the token nor
    // the author is stored.
    EXPECT_FALSE(model->root());
    EXPECT_FALSE(GitCredentials::hasKeychainEntry(service(), "anna"));
    EXPECT_FALSE(QSettings().contains("git.author"));
    // rev-parse --verify -q exits with 1, without a message, when the name does not exist, so the
    // server's main has no commit.
    EXPECT_EQ(gitStatus(srv + "/anna/site.git", {"rev-parse", "--verify", "-q", "main"}), 1) << "nothing pushed";
}

TEST_F(SetupWizardIntegration, GitHubRepositoryGetsTheFirstUploadWithTheNoReplyAddress)
{
    // The login goes into the shared keychain with its token, hence the one with the process
    // number.
    const QString anna = ownLogin("anna");
    signInToGitHub(anna, 4711);
    github.addRepository({"verein", "site", true, {{"gho_" + anna, true}}, 0});
    // The Git server now asks for the GitHub login and token, so an upload with any other account
    // would be turned down.
    server->requireCredentials(anna, "gho_" + anna, false);
    // The opening knows GitHub by its https address only; on this loopback
    // server it takes the same account from the user's Git helper.
    home->setHelpers({home->writeHelper("helper", "username=" + anna + "\\npassword=gho_" + anna + "\\n")});

    ASSERT_NO_FATAL_FAILURE(toGitHubRepository("verein/site"));
    ASSERT_EQ(wizard->step(), Step::upload) << wizard->shownProblem().toStdString();
    EXPECT_EQ(shown<QLabel>("uploadFooter")->text(),
              "Steht in jeder Änderung, mit der anonymen GitHub-Adresse deines Kontos.");
    EXPECT_FALSE(shown<QLineEdit>("emailField")->isVisible());
    ASSERT_NO_FATAL_FAILURE(type("authorField", "Anna Beispiel"));
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_TRUE(siteOpened(site));
    EXPECT_EQ(model->mode(), SiteMode::Git);
    EXPECT_EQ(git(srv + "/verein/site.git", {"log", "-1", "--format=%an <%ae>", "main"}).trimmed(),
              "Anna Beispiel <4711+" + anna + "@users.noreply.github.com>");
    EXPECT_EQ(QSettings().value("git.author").toString(), "Anna Beispiel");
}

// The wizard stays on the repository page for each refusal and names its reason. Just the refusal
// by an organisation brings an approval page to open.
TEST_F(SetupWizardIntegration, GitHubRefusalsAreNamedAndAnOrganisationGetsItsApprovalPage)
{
    const QString anna = ownLogin("anna");
    signInToGitHub(anna, 4711);
    const QString token = "gho_" + anna;
    // voll is not empty, lesen can be read but not written with this token, and sperre blocks the
    // application. verein/fehlt is not added, so the API knows nothing of it.
    github.addRepository({"verein", "voll", true, {{token, true}}, 1});
    github.addRepository({"verein", "lesen", false, {{token, false}}, 0});
    github.addRepository({"sperre", "site", false, {{token, true}}, 0, true});
    struct Case
    {
        QString address;
        QString text;
        bool approval;
    };
    const Case cases[] = {
        {"verein/voll",
         "verein/voll ist nicht leer. Liegt die Website schon dort, „Aus Git holen“ nehmen; sonst den Admin um ein "
         "leeres Repository bitten.",
         false},
        {"verein/lesen",
         "In verein/lesen darfst du nur lesen. Den Admin bitten, dir unter Settings → Collaborators die Rolle „Write“ "
         "zu geben.",
         false},
        {"verein/fehlt",
         "verein/fehlt gibt es nicht, oder dein Konto hat keinen Zugriff. Adresse prüfen oder den Admin bitten, dich "
         "hinzuzufügen.",
         false},
        {"sperre/site",
         "Die Organisation sperre lässt Ravelsund noch nicht zu. Freigabe anfragen; ein Owner der Organisation gibt "
         "Ravelsund dann einmal frei.",
         true},
    };
    RecordingWorkspace workspace;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ASSERT_NO_FATAL_FAILURE(toGitHubRepository(c.address));
        EXPECT_EQ(wizard->step(), Step::githubRepo);
        EXPECT_EQ(wizard->shownProblem(), c.text) << wizard->shownProblem().toStdString();
        EXPECT_FALSE(wizard->state().gitHubRepo);
        // The state carries an authorization address in the organisation's case alone, and the
        // button is visible in the same case.
        EXPECT_EQ(wizard->state().gitHubAuthorization.has_value(), c.approval);
        auto *approval = shown<QPushButton>("requestApproval");
        EXPECT_EQ(approval->isVisible(), c.approval);
        if (c.approval) {
            QTest::mouseClick(approval, Qt::LeftButton);
            // The address starts with the web base that SetUp stored, hence the Git server's port.
            // value(0) gives an empty QUrl when nothing was opened, so the comparison fails
            // instead of reading past the list.
            EXPECT_EQ(workspace.openedURLs.value(0),
                      QUrl(QString("http://127.0.0.1:%1/settings/connections/applications/%2")
                               .arg(server->port())
                               .arg(github.clientID)));
            // A new address drops the confirmation at once, the approval page stays until the next check.
            QTest::keyClicks(shown<QLineEdit>("gitHubAddressField"), "x");
            EXPECT_TRUE(approval->isVisible());
        }
        // Deleted so that the next row starts with a new wizard and no approval left over.
        delete wizard.data();
    }

    // Signed in, but the token has gone from the keychain.
    TokenStore::remove(TokenStore::gitHubService(), anna);
    ASSERT_NO_FATAL_FAILURE(toGitHubRepository("verein/site"));
    EXPECT_EQ(wizard->step(), Step::githubRepo);
    EXPECT_EQ(wizard->shownProblem(), "Nicht mehr bei GitHub angemeldet. Bitte einen Schritt zurück und neu anmelden.");
}

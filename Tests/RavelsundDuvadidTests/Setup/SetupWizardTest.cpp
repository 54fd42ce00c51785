#include "Setup/SetupWizard.h"
#include "Model/Opening/SiteOpening.h"
#include "ProjectModel/EntryTemplate.h"

#include "Setup/CreateAstroStandIn.h"

#include "Model/SiteFixture.h"
#include "Platform/HelpButton.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Setup/SiteCreation.h"
#include "Support/GitTestTools.h"
#include "Support/TemporaryGitHome.h"
#include "Support/TextFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCoroTimer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

using Step = SetupWizard::Step;
using Source = SetupWizard::Source;
using Destination = SetupWizard::Destination;

namespace {

// Makes a new site by copying a fixture site into parent/slug, as the site
// creator would after its commands ran; refuses a folder that exists.
class CopyingCreation : public SiteCreation
{
public:
    QCoro::Task<> create(QString name, QString parent, bool) override
    {
        const QString slug = EntryTemplate::slug(name);
        const QString folder = QDir(parent).filePath(slug);
        m_log.clear();
        if (QFileInfo::exists(folder)) {
            setState({State::Kind::failed, {}, {}, "Den Ordner " + folder + " gibt es schon."});
            co_return;
        }
        setState({State::Kind::running, "Vorlage kopieren", {}, {}});
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await pause;
        for (int line = 1; line <= 3; ++line)
            m_log << QString("Zeile %1").arg(line);
        QDir().mkpath(folder);
        copyFixtureSite("blog", folder, false);
        const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
        QDir().mkpath(folder + "/.astro/collections");
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), folder + "/.astro/collections/" + file);
        setState({State::Kind::done, {}, folder, {}});
    }
    State state() const override { return m_state; }
    QStringList log() const override { return m_log; }

private:
    void setState(State state)
    {
        m_state = std::move(state);
        emit changed();
    }
    State m_state;
    QStringList m_log;
};

class SetupWizardTest : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        model = makeModel();
        parentFolder = m_folder.filePath("Websites");
        QDir().mkpath(parentFolder);
    }

    void TearDown() override
    {
        delete wizard.data();
        SiteFixture::TearDown();
    }

    void makeWizard(bool withCreator = true)
    {
        wizard = new SetupWizard(
            model, [this] { cloneCalls << (wizard.isNull() || !wizard->isVisible()); },
            withCreator ? std::make_unique<CopyingCreation>() : nullptr, parentFolder);
        wizard->show();
    }

    // Presses the forward button and waits until the step's action ended.
    void forward()
    {
        ASSERT_TRUE(wizard->forwardButton()->isEnabled()) << wizard->forwardButton()->text().toStdString();
        QTest::mouseClick(wizard->forwardButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.isNull() || !wizard->state().working; }, 30000));
        // The next page is laid out before the test clicks into it.
        QApplication::processEvents();
    }

    template <class T> T *shown(const QString &name) const
    {
        return wizard->findChild<QStackedWidget *>()->currentWidget()->findChild<T *>(name);
    }

    // A copy of the blog fixture under another folder name.
    QString copyAs(const QString &name, bool withSchemas = true)
    {
        const QString target = m_folder.filePath(name);
        QDir().mkpath(target);
        EXPECT_TRUE(copyFixtureSite("blog", target, false));
        if (withSchemas) {
            const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
            QDir().mkpath(target + "/.astro/collections");
            for (const QString &file : schemas.entryList(QDir::Files))
                QFile::copy(schemas.filePath(file), target + "/.astro/collections/" + file);
        }
        return target;
    }

    QString helpPath() const { return wizard->findChild<HelpButton *>("help")->path(); }

    std::shared_ptr<SiteModel> model;
    QPointer<SetupWizard> wizard;
    QString parentFolder;
    QList<bool> cloneCalls;
};

SetupWizard::State at(Step step, Source source = Source::newSite, Destination destination = Destination::local)
{
    SetupWizard::State state;
    state.steps = {Step::source, step};
    state.source = source;
    state.destination = destination;
    return state;
}

} // namespace

TEST(SetupWizardHeader, EveryStepHasItsTextsHelpPageAndForwardTitle)
{
    struct Case
    {
        SetupWizard::State state;
        QString title, helpPath, nextTitle;
    };
    SetupWizard::State start;
    SetupWizard::State git;
    git.source = Source::git;
    const Case cases[] = {
        {start, "Website einrichten", "pflege/zugang/", "Weiter"},
        {git, "Website einrichten", "pflege/zugang/", "Weiter zu „Aus Git holen“"},
        {at(Step::create), "Neue Website anlegen", "pflege/zugang/", "Anlegen"},
        {at(Step::folder), "Vorhandene Website prüfen", "pflege/zugang/", "Weiter"},
        {at(Step::destination), "Wo soll die Website liegen?", "pflege/zugang/", "Öffnen"},
        {at(Step::destination, Source::folder, Destination::gitea), "Wo soll die Website liegen?", "pflege/zugang/",
         "Weiter"},
        {at(Step::giteaRepo), "Repository in Gitea", "pflege/website-in-gitea/", "Weiter"},
        {at(Step::giteaAccess), "Zugang zu Gitea", "pflege/website-in-gitea/", "Prüfen und weiter"},
        {at(Step::githubAccount), "Bei GitHub anmelden", "pflege/github/", "Weiter"},
        {at(Step::githubRepo), "Repository auf GitHub", "pflege/github/", "Prüfen und weiter"},
        {at(Step::upload, Source::folder, Destination::gitea), "Hochladen", "pflege/website-in-gitea/",
         "Hochladen und öffnen"},
        {at(Step::upload, Source::folder, Destination::github), "Hochladen", "pflege/github/", "Hochladen und öffnen"},
    };
    for (const Case &c : cases) {
        const SetupWizard::Header header = SetupWizard::header(c.state);
        SCOPED_TRACE(c.title.toStdString() + " / " + c.nextTitle.toStdString());
        EXPECT_EQ(header.title, c.title);
        EXPECT_EQ(header.helpPath, c.helpPath);
        EXPECT_EQ(header.nextTitle, c.nextTitle);
        EXPECT_FALSE(header.subtitle.isEmpty());
        EXPECT_FALSE(header.subtitle.contains("Mac")) << header.subtitle.toStdString();
    }
    EXPECT_EQ(SetupWizard::header(at(Step::giteaAccess)).subtitle,
              "Ein Token ist ein Passwort nur für Ravelsund. Es kommt in den Schlüsselbund, nicht in eine Datei.");
}

TEST(SetupWizardForwardRule, FollowsTheInputOfEachStep)
{
    SiteFolderCheck astro;
    astro.isAstro = true;
    astro.hasContentConfig = true;
    astro.schemaCount = 3;
    SiteFolderCheck noSchemas = astro;
    noSchemas.schemaCount = 0;
    SiteFolderCheck noCollections = noSchemas;
    noCollections.hasContentConfig = false;
    SiteFolderCheck notAstro;
    SiteFolderCheck connected = astro;
    connected.originURL = "https://git.example/verein/site.git";

    struct Case
    {
        const char *label;
        std::function<void(SetupWizard::State &)> edit;
        SetupWizard::Outside outside;
        bool expected;
    };
    const auto with = [](Step step, std::function<void(SetupWizard::State &)> edit, Destination destination =
                                                                                         Destination::gitea) {
        return [=](SetupWizard::State &state) {
            state = at(step, Source::folder, destination);
            edit(state);
        };
    };
    const auto none = [](SetupWizard::State &) {};
    const SetupWizard::Outside nobody;
    const SetupWizard::Outside anna{QString("anna"), false, false};
    const SetupWizard::Outside annaWaiting{QString("anna"), true, false};
    const SetupWizard::Outside stored{std::nullopt, false, true};
    const Case cases[] = {
        {"source", with(Step::source, none), nobody, true},
        {"create: empty name", with(Step::create, none), nobody, false},
        {"create: punctuation", with(Step::create, [](auto &s) { s.name = " !?– "; }), nobody, false},
        {"create: a name", with(Step::create, [](auto &s) { s.name = "Mein Verein"; }), nobody, true},
        {"folder: none chosen", with(Step::folder, none), nobody, false},
        {"folder: not Astro", with(Step::folder, [&](auto &s) { s.check = notAstro; }), nobody, false},
        {"folder: schemas missing", with(Step::folder, [&](auto &s) { s.check = noSchemas; }), nobody, false},
        {"folder: no collections", with(Step::folder, [&](auto &s) { s.check = noCollections; }), nobody, true},
        {"folder: schemas there", with(Step::folder, [&](auto &s) { s.check = astro; }), nobody, true},
        {"destination: local with origin",
         with(Step::destination, [&](auto &s) { s.check = connected; }, Destination::local), nobody, true},
        {"destination: gitea with origin", with(Step::destination, [&](auto &s) { s.check = connected; }), nobody,
         false},
        {"destination: github with origin",
         with(Step::destination, [&](auto &s) { s.check = connected; }, Destination::github), nobody, false},
        {"destination: gitea, plain folder", with(Step::destination, [&](auto &s) { s.check = astro; }), nobody, true},
        {"giteaRepo: empty", with(Step::giteaRepo, none), nobody, false},
        {"giteaRepo: server only",
         with(Step::giteaRepo, [](auto &s) { s.repoAddress = "https://git.example.org"; }), nobody, true},
        {"giteaRepo: repository",
         with(Step::giteaRepo, [](auto &s) { s.repoAddress = "https://git.example.org/verein/site.git"; }), nobody,
         true},
        {"giteaRepo: no address", with(Step::giteaRepo, [](auto &s) { s.repoAddress = "verein site"; }), nobody,
         false},
        {"giteaAccess: account of blanks",
         with(Step::giteaAccess, [](auto &s) { s.account = " \t "; s.token = "tok"; }), nobody, false},
        {"giteaAccess: token of blanks",
         with(Step::giteaAccess, [](auto &s) { s.account = "anna"; s.token = "  "; }), nobody, true},
        {"giteaAccess: no token, none stored", with(Step::giteaAccess, [](auto &s) { s.account = "anna"; }), nobody,
         false},
        {"giteaAccess: stored token", with(Step::giteaAccess, [](auto &s) { s.account = "anna"; }), stored, true},
        {"giteaAccess: token over http to another computer",
         with(Step::giteaAccess,
              [](auto &s) {
                  s.account = "anna";
                  s.token = "tok";
                  s.api = GiteaAPI::make("http://192.168.1.20:3000", nullptr);
              }),
         nobody, false},
        {"giteaAccess: token over https",
         with(Step::giteaAccess,
              [](auto &s) {
                  s.account = "anna";
                  s.token = "tok";
                  s.api = GiteaAPI::make("https://git.example.org", nullptr);
              }),
         nobody, true},
        {"githubAccount: nobody", with(Step::githubAccount, none), nobody, false},
        {"githubAccount: signed in", with(Step::githubAccount, none), anna, true},
        {"githubAccount: code shown over a login", with(Step::githubAccount, none), annaWaiting, false},
        {"githubRepo: owner and name", with(Step::githubRepo, [](auto &s) { s.gitHubAddress = "verein/site"; }),
         nobody, true},
        {"githubRepo: no repository", with(Step::githubRepo, [](auto &s) { s.gitHubAddress = "verein"; }), nobody,
         false},
        {"upload gitea: ok",
         with(Step::upload, [](auto &s) { s.author = "Anna"; s.email = " anna@verein.example "; }), nobody, true},
        {"upload gitea: no author", with(Step::upload, [](auto &s) { s.email = "anna@verein.example"; }), nobody,
         false},
        {"upload gitea: e-mail one word", with(Step::upload, [](auto &s) { s.author = "Anna"; s.email = "anna"; }),
         nobody, false},
        {"upload github: e-mail not looked at",
         with(Step::upload, [](auto &s) { s.author = "Anna"; s.email = "anna"; }, Destination::github), nobody, true},
    };
    for (const Case &c : cases) {
        SetupWizard::State state;
        c.edit(state);
        EXPECT_EQ(SetupWizard::canGoOn(state, c.outside), c.expected) << c.label;
    }
}

TEST(SetupWizardRequests, NameTheRepositoryAndTheAccount)
{
    SetupWizard::State state;
    state.repoName = "Mein Verein";
    state.account = "anna";
    EXPECT_EQ(SetupWizard::adminRequest(state),
              "Bitte lege in unserem Gitea ein Repository für unsere Website an:\n"
              "• Name: mein-verein, Sichtbarkeit: privat\n"
              "• Nichts vorbelegen: kein README, keine .gitignore, keine Lizenz – es muss leer bleiben.\n"
              "• Mir (Konto anna) Schreibrecht geben: im Repository Einstellungen → Mitarbeiter, Recht „Schreiben“. "
              "Gehört es einer Organisation, geht auch ein Team mit Schreibrecht.\n"
              "• Schick mir danach die Adresse des Repositorys.\n"
              "Danke!");
    EXPECT_EQ(SetupWizard::gitHubAdminRequest(state, QString("anna-gh")),
              "Bitte lege auf GitHub ein Repository für unsere Website an:\n"
              "• Name: mein-verein, Sichtbarkeit: Private\n"
              "• Nichts vorbelegen: kein README, keine .gitignore, keine Lizenz – es muss leer bleiben.\n"
              "• Mir (Konto anna-gh) Schreibrecht geben: Settings → Collaborators (bzw. ein Team der Organisation) "
              "mit der Rolle „Write“.\n"
              "• Falls die Organisation fremde Apps sperrt: meine Anfrage für „Ravelsund“ freigeben (Settings → "
              "Third-party access).\n"
              "• Schick mir danach die Adresse des Repositorys.\n"
              "Danke!");

    struct Case
    {
        QString repoName, account;
        std::optional<QString> login;
        QString giteaLine, giteaAccount, gitHubLine, gitHubAccount;
    };
    const Case cases[] = {
        {"", "", std::nullopt, "• Name: website, Sichtbarkeit: privat", "• Mir (Konto …)",
         "• Name: website, Sichtbarkeit: Private", "• Mir (Konto ) "},
        {"–?!", "bert", QString("bert"), "• Name: website, Sichtbarkeit: privat", "• Mir (Konto bert)",
         "• Name: website, Sichtbarkeit: Private", "• Mir (Konto bert) "},
        {"Grüße aus Köln", "anna", QString("anna"), "• Name: gruesse-aus-koeln, Sichtbarkeit: privat",
         "• Mir (Konto anna)", "• Name: gruesse-aus-koeln, Sichtbarkeit: Private", "• Mir (Konto anna) "},
    };
    for (const Case &c : cases) {
        state.repoName = c.repoName;
        state.account = c.account;
        const QStringList gitea = SetupWizard::adminRequest(state).split('\n');
        const QStringList gitHub = SetupWizard::gitHubAdminRequest(state, c.login).split('\n');
        ASSERT_EQ(gitea.size(), 6);
        ASSERT_EQ(gitHub.size(), 7);
        EXPECT_EQ(gitea[1], c.giteaLine);
        EXPECT_TRUE(gitea[3].startsWith(c.giteaAccount)) << gitea[3].toStdString();
        EXPECT_EQ(gitHub[1], c.gitHubLine);
        EXPECT_TRUE(gitHub[3].startsWith(c.gitHubAccount)) << gitHub[3].toStdString();
    }
}

TEST(SetupWizardPlan, ListsOnlyWhatTheUploadWillDo)
{
    QTemporaryDir folder;
    writeText(folder.filePath("package.json"), R"({"dependencies":{"astro":"5.18.2"}})");
    writeText(folder.filePath(".gitignore"), ".astro\nnode_modules/\n");
    SetupWizard::State state = at(Step::upload, Source::folder, Destination::gitea);
    EXPECT_TRUE(SetupWizard::planLines(state).isEmpty());
    state.folder = folder.path();
    const QString opening =
        "den Ordner im Git-Modus öffnen: Gesichert wird auf den Entwurf, „Veröffentlichen“ bringt ihn live";
    EXPECT_EQ(SetupWizard::planLines(state),
              QStringList({"die .gitignore anpassen, damit die Schemas mitkommen", "Git im Ordner anlegen",
                           "alle Dateien committen", "nach  hochladen", opening}));

    // A repository with its commit, nothing to commit, schemas kept.
    writeText(folder.filePath(".gitignore"), "node_modules/\ndist/\n.env\n.env.*\n");
    git(folder.path(), {"init", "-q", "-b", "main"});
    git(folder.path(), {"add", "-A"});
    git(folder.path(), {"-c", "user.name=A", "-c", "user.email=a@b", "commit", "-q", "-m", "x"});
    state.repository = GiteaAPI::Repository{"verein/site", {}, {}, true, true, true};
    EXPECT_EQ(SetupWizard::planLines(state), QStringList({"nach verein/site hochladen", opening}));
}

TEST(SetupWizardLog, ShowsTheLastSixtyLines)
{
    QStringList log;
    for (int line = 1; line <= 61; ++line)
        log << QString::number(line);
    const QStringList shown = SetupWizard::logTail(log).split('\n');
    EXPECT_EQ(shown.size(), 60);
    EXPECT_EQ(shown.first(), "2");
    EXPECT_EQ(shown.last(), "61");
    EXPECT_EQ(SetupWizard::logTail({"a", "b", "c"}), "a\nb\nc");
}

TEST_F(SetupWizardTest, StartsAtTheSourceAndHandsOverToCloningWithoutWritingSettings)
{
    makeWizard();
    EXPECT_EQ(wizard->size(), QSize(600, 560));
    EXPECT_EQ(wizard->step(), Step::source);
    EXPECT_EQ(wizard->state().source, Source::newSite);
    EXPECT_FALSE(wizard->backButton()->isVisible());
    EXPECT_TRUE(wizard->forwardButton()->isEnabled());
    EXPECT_EQ(wizard->forwardButton()->text(), "Weiter");
    EXPECT_EQ(helpPath(), "pflege/zugang/");

    QTest::mouseClick(shown<QAbstractButton>("sourceGit"), Qt::LeftButton);
    EXPECT_EQ(wizard->forwardButton()->text(), "Weiter zu „Aus Git holen“");
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(cloneCalls, QList<bool>{true}) << "cloning is asked for once, after the sheet closed";
    EXPECT_TRUE(QSettings().allKeys().isEmpty()) << QSettings().allKeys().join(", ").toStdString();
}

TEST_F(SetupWizardTest, NewSiteIsCreatedThenOpensHereAndASecondCreationFailsVisibly)
{
    makeWizard();
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::create);
    auto *name = shown<QLineEdit>("nameField");
    QTest::keyClicks(name, "?!");
    EXPECT_FALSE(wizard->forwardButton()->isEnabled());
    EXPECT_EQ(shown<QLabel>("createFolder")->toolTip(), parentFolder + "/…");
    name->clear();
    QTest::keyClicks(name, "Mein Verein");
    EXPECT_EQ(shown<QLabel>("createFolder")->toolTip(), parentFolder + "/mein-verein");
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::destination);
    const QString site = parentFolder + "/mein-verein";
    EXPECT_EQ(wizard->state().folder, site);
    ASSERT_TRUE(wizard->state().check);
    EXPECT_GT(wizard->state().check->schemaCount, 0);

    // Back and "Anlegen" again: the folder exists now.
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    ASSERT_EQ(wizard->step(), Step::create);
    ASSERT_NO_FATAL_FAILURE(forward());
    EXPECT_EQ(wizard->step(), Step::create);
    EXPECT_EQ(wizard->shownProblem(), "Den Ordner " + site + " gibt es schon.");
    EXPECT_EQ(wizard->state().folder, site);
    EXPECT_TRUE(wizard->state().check);
    EXPECT_EQ(shown<QPlainTextEdit>("creatorLog")->isVisible(), true);

    // "Zurück" clears the text.
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->shownProblem(), "");
    EXPECT_EQ(wizard->step(), Step::source);
    delete wizard.data();

    // The site made before, taken as an existing folder, opens here.
    makeWizard();
    QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    wizard->chooseFolder(site);
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::destination);
    EXPECT_EQ(wizard->forwardButton()->text(), "Öffnen");
    ASSERT_NO_FATAL_FAILURE(forward());
    EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->root() == site && !model->siteOpening()->info(); }, 30000));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(model->mode(), SiteMode::Folder);
}

TEST_F(SetupWizardTest, FolderPageShowsWhatTheCheckFound)
{
    struct Case
    {
        QString label;
        std::function<QString()> make;
        bool canGoOn;
        QStringList titles;
        QString fixButton;
        QString gitDetail;
    };
    const auto plainFolder = [&] {
        const QString folder = m_folder.filePath("notizen");
        writeText(folder + "/liste.txt", "x");
        return folder;
    };
    const auto withoutSchemas = [&](bool dependencies) {
        return [&, dependencies] {
            const QString folder = copyAs(dependencies ? "blog-a" : "blog-b", false);
            if (dependencies)
                QDir().mkpath(folder + "/node_modules");
            writeText(folder + "/.gitignore", "node_modules/\n.astro/\n");
            return folder;
        };
    };
    const auto noCollections = [&] {
        const QString folder = copyAs("blog-c", false);
        for (const QString &name : {"src/content.config.ts", "src/content/config.ts"})
            QFile::remove(folder + "/" + name);
        git(folder, {"init", "-q", "-b", "main"});
        git(folder, {"remote", "add", "origin", "https://anna:geheim@git.example.org/verein/blog.git"});
        return folder;
    };
    const auto withCommit = [&] {
        const QString folder = copyAs("blog-d");
        git(folder, {"init", "-q", "-b", "main"});
        git(folder, {"add", "-A"});
        git(folder, {"-c", "user.name=A", "-c", "user.email=a@b", "commit", "-q", "-m", "x"});
        return folder;
    };
    const Case cases[] = {
        {"not Astro", plainFolder, false, {"Astro-Website", "Noch kein Git"}, {}, {}},
        {"schemas missing, dependencies there", withoutSchemas(true), false,
         {"Astro-Website", "Schemas fehlen", "Noch kein Git", ".gitignore lässt die Schemas weg"}, "Erzeugen", {}},
        {"schemas missing, no dependencies", withoutSchemas(false), false,
         {"Astro-Website", "Schemas fehlen", "Noch kein Git", ".gitignore lässt die Schemas weg"},
         "Installieren und erzeugen", {}},
        {"no collections, origin without commit", noCollections, true, {"Astro-Website", "Keine Collections", "Git"},
         {}, "verbunden mit https://git.example.org/verein/blog.git"},
        {"schemas and a commit", withCommit, true, {"Astro-Website", "Schemas der Collections", "Git"}, {},
         "noch mit keinem Server verbunden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        makeWizard();
        QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(forward());
        ASSERT_EQ(wizard->step(), Step::folder);
        EXPECT_FALSE(wizard->forwardButton()->isEnabled());
        const QString folder = c.make();
        wizard->chooseFolder(folder);
        QApplication::processEvents();
        EXPECT_EQ(wizard->forwardButton()->isEnabled(), c.canGoOn);
        QStringList titles;
        for (QLabel *title : wizard->findChild<QStackedWidget *>()->currentWidget()->findChildren<QLabel *>("rowTitle"))
            titles << title->text();
        EXPECT_EQ(titles, c.titles);
        auto *fix = shown<QPushButton>("schemaFix");
        EXPECT_EQ(fix ? fix->text() : QString(), c.fixButton);
        if (fix && c.fixButton == "Installieren und erzeugen")
            EXPECT_TRUE(fix->toolTip().contains("Installationsskripte laufen mit deinen Rechten"))
                << fix->toolTip().toStdString();
        if (!c.gitDetail.isEmpty()) {
            QStringList details;
            for (QLabel *detail :
                 wizard->findChild<QStackedWidget *>()->currentWidget()->findChildren<QLabel *>("rowDetail"))
                details << detail->text();
            EXPECT_TRUE(details.contains(c.gitDetail)) << details.join(" | ").toStdString();
        }
        delete wizard.data();
    }
}

TEST_F(SetupWizardTest, DestinationSuggestsTheRepositoryNameOnceAndExplainsAServerAddress)
{
    makeWizard();
    QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    wizard->chooseFolder(copySite("blog"));
    const QString verein = copySite("verein");
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::destination);
    QTest::mouseClick(shown<QAbstractButton>("destinationGitea"), Qt::LeftButton);
    EXPECT_EQ(wizard->forwardButton()->text(), "Weiter");
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::giteaRepo);
    EXPECT_EQ(wizard->state().repoName, "blog");
    EXPECT_EQ(helpPath(), "pflege/website-in-gitea/");

    // A name typed earlier survives going back and choosing another folder.
    wizard->setRepoName("Unser Verein");
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    wizard->chooseFolder(verein);
    ASSERT_NO_FATAL_FAILURE(forward());
    QTest::mouseClick(shown<QAbstractButton>("destinationGitHub"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::githubAccount);
    EXPECT_EQ(wizard->state().repoName, "Unser Verein");
    EXPECT_FALSE(wizard->forwardButton()->isEnabled()) << "nobody is signed in";
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    QTest::mouseClick(shown<QAbstractButton>("destinationGitea"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());

    // A server address enables "Weiter"; Return in the field runs the step,
    // which explains what is missing and stays.
    auto *address = shown<QLineEdit>("repoAddressField");
    QTest::keyClicks(address, "https://anna:geheim@git.example.org");
    EXPECT_TRUE(wizard->forwardButton()->isEnabled());
    EXPECT_EQ(QSettings().value("setup.giteaRepository").toString(), "https://git.example.org");
    QTest::keyClick(address, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->state().working; }, 10000));
    EXPECT_EQ(wizard->step(), Step::giteaRepo);
    EXPECT_EQ(wizard->shownProblem(),
              "Das ist die Adresse des Servers. Es fehlt der Teil mit Besitzer und Name, z. B. …/verein/website.git – "
              "im Repository oben rechts den HTTP-Link kopieren.");
    EXPECT_FALSE(wizard->progressShown());

    // The request to the administrator follows the name field; the copy is the text shown.
    QTest::mouseClick(shown<QAbstractButton>("adminRequestToggle"), Qt::LeftButton);
    auto *name = shown<QLineEdit>("repoNameField");
    ASSERT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), "Unser Verein");
    name->clear();
    QTest::keyClicks(name, "Mein Verein");
    auto *request = shown<QLabel>("requestText");
    EXPECT_TRUE(request->text().contains("• Name: mein-verein, Sichtbarkeit: privat"));
    QTest::mouseClick(shown<QPushButton>("copyRequest"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), request->text());
    EXPECT_EQ(request->text(), SetupWizard::adminRequest(wizard->state()));

    // Plain http to another computer: the token would travel readable.
    address->clear();
    QTest::keyClicks(address, "http://192.168.1.20:3000/verein/website.git");
    EXPECT_TRUE(shown<QWidget>("insecureNote")->isVisible());
    EXPECT_EQ(shown<QWidget>("insecureNote")->findChild<QLabel *>("text")->text(),
              "Das Zugangs-Token wird nicht unverschlüsselt über http gesendet. Bitte die https-Adresse verwenden.");
}

TEST_F(SetupWizardTest, EmailIsPrefilledFromGitOnlyWhenNoneIsStored)
{
    TemporaryGitHome home;
    makeWizard();
    awaitTask(wizard->prefillEmail());
    EXPECT_EQ(wizard->state().email, "") << "git knows no e-mail";
    delete wizard.data();

    git(home.path(), {"config", "--global", "user.email", "anna@verein.example"});
    makeWizard();
    awaitTask(wizard->prefillEmail());
    EXPECT_EQ(wizard->state().email, "anna@verein.example");
    EXPECT_EQ(QSettings().value("clone.email").toString(), "anna@verein.example");
    delete wizard.data();

    QSettings().setValue("clone.email", "bert@verein.example");
    makeWizard();
    awaitTask(wizard->prefillEmail());
    EXPECT_EQ(wizard->state().email, "bert@verein.example");
}

TEST_F(SetupWizardTest, TheNameForChangesIsTheOneGivenBefore)
{
    QSettings().setValue("git.author", " Anna Beispiel ");
    makeWizard();
    EXPECT_EQ(wizard->state().author, "Anna Beispiel");
}

TEST_F(SetupWizardTest, UnsavedEditsThatCannotBeSavedKeepTheSheetAndTheSite)
{
    const QString verein = copySite("verein");
    openSite(*model, verein);
    const QString toml = "src/content/orte/bootshaus.toml";
    model->setSelectedEntry(toml);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty() && model->draft() == model->loadedData(); },
                                10000));
    JSONValue::Object draft = model->draft();
    draft["plz"] = JSONValue("1");
    model->setDraft(draft);
    ASSERT_TRUE(model->hasChanges());

    makeWizard();
    QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    wizard->chooseFolder(copySite("blog"));
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->step(), Step::destination);
    EXPECT_FALSE(wizard->state().working);
    EXPECT_EQ(wizard->shownProblem(), "");
    EXPECT_EQ(model->root(), verein);
    EXPECT_EQ(model->errorMessage(), "TOML kann die App nur lesen, nicht schreiben. Bitte in einem Texteditor ändern.");
}

TEST_F(SetupWizardTest, CancelLeavesTheCreatedFolderAndOpensNothing)
{
    makeWizard();
    ASSERT_NO_FATAL_FAILURE(forward());
    QTest::keyClicks(shown<QLineEdit>("nameField"), "Chor");
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::destination);
    QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(QFileInfo::exists(parentFolder + "/chor/package.json"));
    QTest::qWait(20);
    EXPECT_FALSE(model->root());
    EXPECT_TRUE(cloneCalls.isEmpty());
}

TEST_F(SetupWizardTest, TheWindowShowsTheWizardAndOpensTheChosenFolderInIt)
{
    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.show();
    ASSERT_TRUE(ContentView::canPerform(WebsiteAction::Kind::setup));
    window.model().setRequestedAction(WebsiteAction::of(WebsiteAction::Kind::setup));
    wizard = window.content()->setupWizard();
    ASSERT_TRUE(wizard);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    EXPECT_TRUE(wizard->isModal() || wizard->windowModality() == Qt::WindowModal);

    // Handing over to cloning closes the sheet.
    QTest::mouseClick(shown<QAbstractButton>("sourceGit"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.isNull(); }, 5000)) << "the sheet is gone";

    const QString site = copySite("blog");
    window.content()->perform(WebsiteAction::of(WebsiteAction::Kind::setup));
    wizard = window.content()->setupWizard();
    ASSERT_TRUE(wizard);
    QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    wizard->chooseFolder(site);
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().root() == site && !window.model().siteOpening()->info(); }, 30000));
    EXPECT_FALSE(window.model().errorMessage());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.isNull(); }, 5000));
}

TEST_F(SetupWizardTest, IntegrationTheWindowsWizardMakesANewSiteWithTheSiteCreatorAndOpensItLocally)
{
    CreateAstroStandIn standIn;
    QSettings().setValue("newSite.parent", parentFolder);
    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.show();
    window.content()->perform(WebsiteAction::of(WebsiteAction::Kind::setup));
    wizard = window.content()->setupWizard();
    ASSERT_TRUE(wizard);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));

    ASSERT_TRUE(shown<QAbstractButton>("sourceNew")->isChecked());
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::create);
    QTest::keyClicks(shown<QLineEdit>("nameField"), "Unser Chor");
    shown<QCheckBox>("keepSamples")->setChecked(false);
    ASSERT_TRUE(wizard->forwardButton()->isEnabled());
    QTest::mouseClick(wizard->forwardButton(), Qt::LeftButton);
    // The creation reports its steps while it runs; the real astro sync takes its time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->state().working; }, 5000));
    QString shownLog;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (auto *log = shown<QPlainTextEdit>("creatorLog"))
                shownLog = log->toPlainText();
            return !wizard->state().working;
        },
        120000));
    QApplication::processEvents();
    const QString folder = parentFolder + "/unser-chor";
    ASSERT_EQ(wizard->step(), Step::destination) << wizard->shownProblem().toStdString();
    EXPECT_EQ(wizard->shownProblem(), "");
    EXPECT_EQ(wizard->state().folder, folder);
    ASSERT_TRUE(wizard->state().check);
    EXPECT_TRUE(wizard->state().check->isAstro);
    EXPECT_GT(wizard->state().check->schemaCount, 0) << "the schemas of the real astro sync";
    EXPECT_TRUE(shownLog.contains("$ npx --no-install astro sync")) << shownLog.toStdString();
    EXPECT_TRUE(standIn.calls("npx").contains("--no-install astro sync")) << standIn.calls("npx").join('\n').toStdString();

    // Only on this computer: the new folder opens in the window.
    QTest::mouseClick(shown<QAbstractButton>("destinationLocal"), Qt::LeftButton);
    EXPECT_EQ(wizard->forwardButton()->text(), "Öffnen");
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.model().root() == folder && !window.model().siteOpening()->info() && !window.model().isBusy(); },
        60000))
        << window.model().errorMessage().value_or("-").toStdString();
    EXPECT_FALSE(window.model().errorMessage()) << window.model().errorMessage()->toStdString();
    EXPECT_FALSE(window.model().schemas().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.isNull(); }, 5000)) << "the sheet is gone";
    EXPECT_FALSE(QFile::exists(folder + "/src/content/blog/hallo-welt.md")) << "the samples were left out";
    EXPECT_EQ(git(folder, {"log", "--format=%s"}).trimmed(), "Ravelsund einrichten, Beispielbeiträge entfernt");
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), "");
}

TEST_F(SetupWizardTest, TheSchemaFixGeneratesTheSchemasWithTheSitesOwnAstro)
{
    const QString site = m_folder.filePath("ohne-schemas");
    QDir().mkpath(site);
    ASSERT_TRUE(copyFixtureSite("blog", site, true));
    QDir(site + "/.astro").removeRecursively();
    makeWizard();
    QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    wizard->chooseFolder(site);
    auto *fix = shown<QPushButton>("schemaFix");
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->text(), "Erzeugen");
    EXPECT_FALSE(wizard->forwardButton()->isEnabled());
    QTest::mouseClick(fix, Qt::LeftButton);
    EXPECT_TRUE(wizard->state().working);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->state().working; }, 60000));
    EXPECT_EQ(wizard->shownProblem(), "");
    ASSERT_TRUE(wizard->state().check);
    EXPECT_GT(wizard->state().check->schemaCount, 0);
    QApplication::processEvents();
    EXPECT_FALSE(shown<QPushButton>("schemaFix"));
    EXPECT_TRUE(wizard->forwardButton()->isEnabled());
}

TEST_F(SetupWizardTest, AConnectedFolderOpensInGitModeFromTheDestinationPage)
{
    const QString site = copySite("blog");
    const QString bare = m_folder.filePath("server/site.git");
    QDir().mkpath(bare);
    git(bare, {"init", "-q", "--bare", "-b", "main"});
    git(site, {"init", "-q", "-b", "main"});
    git(site, {"add", "-A"});
    git(site, {"-c", "user.name=A", "-c", "user.email=a@b", "commit", "-q", "-m", "Start"});
    git(site, {"remote", "add", "origin", bare});
    git(site, {"push", "-q", "origin", "main"});

    makeWizard();
    QTest::mouseClick(shown<QAbstractButton>("sourceFolder"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(forward());
    wizard->chooseFolder(site);
    ASSERT_NO_FATAL_FAILURE(forward());
    ASSERT_EQ(wizard->step(), Step::destination);
    auto *origin = shown<QLabel>("originText");
    ASSERT_TRUE(origin->isVisible()) << "shown whatever destination is chosen";
    EXPECT_TRUE(origin->text().startsWith("Die Website ist schon mit " + bare + " verbunden."));
    QTest::mouseClick(shown<QAbstractButton>("destinationGitHub"), Qt::LeftButton);
    EXPECT_FALSE(wizard->forwardButton()->isEnabled());
    QTest::mouseClick(shown<QPushButton>("openInGitMode"), Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->root() == site && !model->siteOpening()->info(); }, 30000));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(model->mode(), SiteMode::Git);
}

// The setup wizard at each of its pages, for screenshots
// (scripts/setup-screenshots):
//   SetupPreview SCENE WORKDIR
// SCENE is one of
//   source           the first page
//   create-progress  a new site being made: progress in the footer and the log
//   create-failed    the creation failed: its text in the footer
//   folder           an existing folder whose schemas are missing
//   destination      the destinations, for a folder already connected to a server
//   gitea-repo       a server address without repository, the request to the admin unfolded
//   gitea-access     the token page after Gitea refused the token
//   gitea-access-plain  the access page of a plain Git server (no Gitea)
//                    after it refused the password
//   github-account   the GitHub sign-in waiting for its code
//   github-repo      an organisation that has not approved the application yet
//   upload           the upload page with its plan
//   upload-done      uploaded, but the window's unsaved edit could not be saved: the lines done
// WORKDIR is an empty folder the scene may fill.
#include "App/RavelsundDuvadidApp.h"
#include "Help/HelpSchemeHandler.h"
#include "Hosting/TokenStore.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProjectModel/JSONValue.h"
#include "ProjectModel/EntryTemplate.h"
#include "Setup/SetupWizard.h"
#include "Setup/SiteCreation.h"
#include "Support/FakeGitHub.h"
#include "Support/FakeGitea.h"
#include "Support/FixtureSites.h"
#include "Support/GitHttpServer.h"
#include "Window/MainWindow.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// A creator that runs as long as the preview lasts, or fails at once.
class PreviewCreation : public SiteCreation
{
public:
    explicit PreviewCreation(bool fails) : m_fails(fails) {}
    // Creates nothing on disk. The failing variant sets its state and ends before any log line is
    // written. The other shows the running state with a fixed log and then waits five seconds,
    // longer than the 3.5 seconds after which the picture is taken, so the wizard is caught in the
    // middle of it. The state is set before changed() is emitted, as listeners read it through
    // state() and log().
    QCoro::Task<> create(QString name, QString parent, bool) override
    {
        const QString folder = QDir(parent).filePath(EntryTemplate::slug(name));
        if (m_fails) {
            m_state = {State::Kind::failed, {}, {}, "Den Ordner " + folder + " gibt es schon."};
            emit changed();
            co_return;
        }
        m_state = {State::Kind::running, "Vorlage kopieren, Abhängigkeiten installieren, Git anlegen", {}, {}};
        m_log << "$ npx -y create-astro@5 'mein-verein' --template blog --install --git --no-ai --skip-houston --yes"
              << "astro   Launch sequence initiated." << "dir     Using mein-verein as project directory"
              << "tmpl    Using blog as project template" << "deps    Installing dependencies with npm..."
              << "added 412 packages, and audited 413 packages in 18s" << "git     Initializing Git repository..."
              << "✔  Project initialized!";
        emit changed();
        QCoro::Task<> wait = QCoro::sleepFor(std::chrono::seconds(5));
        co_await wait;
    }
    State state() const override { return m_state; }
    QStringList log() const override { return m_log; }

private:
    bool m_fails;
    State m_state;
    QStringList m_log;
};

void copySite(const QString &target)
{
    QDir().mkpath(target);
    copyFixtureSite(QStringLiteral("blog"), target, false);
}

// Waits until git has ended, so that calls in a row, such as init and then remote add, build on
// each other.
void git(const QString &folder, const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("git"), QStringList{QStringLiteral("-C"), folder} + arguments);
}

// Goes one page on and comes back when next() has finished, so that the caller can fill in the
// page that follows.
QCoro::Task<> step(SetupWizard *wizard)
{
    QCoro::Task<> running = wizard->next();
    co_await running;
}

} // namespace

int main(int argc, char **argv)
{
    // This attribute has an effect only when set before the QApplication is constructed. Qt
    // WebEngine's custom URL schemes have to be registered that early too.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HelpSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 3) {
        qWarning("usage: SetupPreview SCENE WORKDIR");
        return 2;
    }
    const QString scene = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    MainWindow::setDidAutoOpen(true);

    FakeGitea gitea;
    gitea.addToken(QStringLiteral("richtig"), QStringLiteral("anna"));
    gitea.addRepository({QStringLiteral("verein"), QStringLiteral("website"), true, true, {QStringLiteral("richtig")}});
    FakeGitHub github;
    const QString login = QStringLiteral("anna-beispiel");
    QSettings settings;
    settings.setValue(QStringLiteral("clone.email"), QStringLiteral("anna@verein.example"));
    // Only this scene needs a GitHub account that is already signed in. The API address, the token
    // and the login are stored before the window and the wizard are made, so that both find them
    // from the start.
    if (scene == u"github-repo") {
        settings.setValue(QStringLiteral("github.apiBase"), github.apiBase().toString());
        github.addAccount(QStringLiteral("gho_preview"), {login, 4711, QStringLiteral("Anna Beispiel")});
        github.addRepository({QStringLiteral("verein"), QStringLiteral("website"), false,
                              {{QStringLiteral("gho_preview"), true}}, 0, true});
        TokenStore::save(GitHubDeviceFlow::Token{QStringLiteral("gho_preview")}, TokenStore::gitHubService(), login);
        GitWorkspace::rememberGitHubAccount(login, 4711);
        settings.setValue(QStringLiteral("github.login"), login);
    }

    // The Git server with an empty repository behind the Gitea stand-in.
    const QString srv = QDir(work).filePath(QStringLiteral("srv"));
    QDir().mkpath(srv + QStringLiteral("/verein/website.git"));
    // The branch is named so that the repository does not depend on the default branch in the
    // user's Git settings.
    QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
                                              QStringLiteral("-b"), QStringLiteral("main"),
                                              srv + QStringLiteral("/verein/website.git")});
    GitHttpServer server(srv);
    server.requireCredentials(QStringLiteral("anna"), QStringLiteral("richtig"), false);
    // Git requests and Gitea's API are answered at one address here, as on a real Gitea. The
    // upload-done scene needs both, since it really uploads.
    server.answerApiFrom(&gitea);
    // A plain smart-HTTP server on the same repositories: no Gitea's API.
    GitHttpServer plain(srv);
    // This server wants "geheim", so the "falsch" that gitea-access-plain sends is refused.
    plain.requireCredentials(QStringLiteral("anna"), QStringLiteral("geheim"), true);

    MainWindow window;
    window.resize(1100, 720);
    window.move(0, 0);
    window.show();
    // True for create-progress and create-failed. Only these two give the wizard a creator of
    // their own.
    const bool creates = scene.startsWith(u"create");
    auto *wizard = new SetupWizard(window.sharedModel(), {},
                                   creates ? std::make_unique<PreviewCreation>(scene == u"create-failed") : nullptr,
                                   work, &window);
    wizard->open();

    const QString site = QDir(work).filePath(QStringLiteral("verein"));
    // Walks the wizard from page to page and returns at the one the scene is about, so the order
    // of the branches follows the order of the pages. A scene name not asked for along the way
    // ends up on the GitHub path at the bottom. The captures by reference hold across each
    // co_await because the lambda and all it refers to stay in main() while the event loop runs.
    auto drive = [&]() -> QCoro::Task<> {
        if (scene == u"source")
            co_return;
        if (creates) {
            wizard->setSource(SetupWizard::Source::newSite);
            co_await step(wizard);
            wizard->findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(QStringLiteral("Mein Verein"));
            wizard->setName(QStringLiteral("Mein Verein"));
            // Launched and not awaited: the creation is meant to be still running when the picture
            // is taken.
            window.sharedModel()->launch(wizard->next());
            co_return;
        }
        copySite(site);
        if (scene == u"folder") {
            // Without .astro the folder has no schemas, which is what this scene shows. Opening
            // the file for writing replaces a .gitignore that came with the copy.
            QDir(site + QStringLiteral("/.astro")).removeRecursively();
            QFile ignore(site + QStringLiteral("/.gitignore"));
            ignore.open(QIODevice::WriteOnly);
            ignore.write("node_modules/\ndist/\n.astro/\n");
        } else {
            // The later pages are shown for a folder that has its schemas, so they are copied over
            // from the fixture itself.
            QDir().mkpath(site + QStringLiteral("/.astro/collections"));
            const QDir schemas(fixtureSitePath(QStringLiteral("blog")) + QStringLiteral("/.astro/collections"));
            for (const QString &file : schemas.entryList(QDir::Files))
                QFile::copy(schemas.filePath(file), site + QStringLiteral("/.astro/collections/") + file);
        }
        // The remote makes the folder count as connected to a server. It has to be there before
        // chooseFolder() looks at the folder.
        if (scene == u"destination") {
            git(site, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
            git(site, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                       QStringLiteral("https://git.verein.example/verein/website.git")});
        }
        wizard->setSource(SetupWizard::Source::folder);
        co_await step(wizard);
        wizard->chooseFolder(site);
        if (scene == u"folder")
            co_return;
        co_await step(wizard);
        if (scene == u"destination")
            co_return;
        if (scene == u"upload-done") {
            // An entry of another site, edited and not savable (TOML).
            const QString other = QDir(work).filePath(QStringLiteral("andere"));
            QDir().mkpath(other);
            copyFixtureSite(QStringLiteral("verein"), other, false);
            const QDir schemas(fixtureSitePath(QStringLiteral("verein")) + QStringLiteral("/.astro/collections"));
            QDir().mkpath(other + QStringLiteral("/.astro/collections"));
            for (const QString &file : schemas.entryList(QDir::Files))
                QFile::copy(schemas.filePath(file), other + QStringLiteral("/.astro/collections/") + file);
            // The other site is opened in the window's own model, while the wizard goes on with
            // its folder; the unsaved edit therefore belongs to the window.
            SiteModel &model = window.model();
            auto opening = model.siteOpening()->open(other);
            co_await opening;
            model.setSelectedEntry(QStringLiteral("src/content/orte/bootshaus.toml"));
            // The entry's data arrives some time after the selection. The edit waits until the
            // draft is filled and equals the loaded data, at most 100 × 50 ms = 5 seconds, because
            // an edit made earlier could be lost to the loading.
            for (int i = 0; i < 100 && (model.draft().empty() || model.draft() != model.loadedData()); ++i) {
                QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(50));
                co_await pause;
            }
            // A changed copy is set as the new draft. With another "plz" it differs from the
            // loaded data, which makes it an unsaved edit.
            JSONValue::Object draft = model.draft();
            draft[QStringLiteral("plz")] = JSONValue(QStringLiteral("1"));
            model.setDraft(draft);
        }
        if (scene.startsWith(u"gitea") || scene.startsWith(u"upload")) {
            wizard->setDestination(SetupWizard::Destination::gitea);
            co_await step(wizard);
            // The address has no repository path on purpose: that leads to the page with the
            // request to the admin, which the click unfolds.
            if (scene == u"gitea-repo") {
                wizard->setRepoAddress(QStringLiteral("https://git.verein.example"));
                co_await step(wizard);
                wizard->findChild<QToolButton *>(QStringLiteral("adminRequestToggle"))->click();
                co_return;
            }
            const bool plainServer = scene == u"gitea-access-plain";
            wizard->setRepoAddress(scene == u"upload-done" ? server.url(QStringLiteral("verein/website.git"))
                                   : plainServer           ? plain.url(QStringLiteral("verein/website.git"))
                                                 : gitea.serverAddress() + QStringLiteral("/verein/website.git"));
            co_await step(wizard);
            if (plainServer)
                wizard->setAccount(QStringLiteral("anna"));
            // The prefix covers gitea-access and gitea-access-plain, which are to be refused. The
            // upload scenes have to get past this page and send the right token.
            wizard->setToken(scene.startsWith(u"gitea-access") ? QStringLiteral("falsch") : QStringLiteral("richtig"));
            co_await step(wizard);
            wizard->setAuthor(QStringLiteral("Anna Beispiel"));
            // The scene upload stops at the plan; this further step carries the plan out.
            if (scene == u"upload-done")
                co_await step(wizard);
            co_return;
        }
        wizard->setDestination(SetupWizard::Destination::github);
        co_await step(wizard);
        if (scene == u"github-account") {
            GitHubDeviceFlow::Code code;
            code.userCode = QStringLiteral("WDJB-MJHT");
            code.verificationURI = QUrl(QStringLiteral("https://github.com/login/device"));
            // The code is set directly on the model, so the page shows a waiting sign-in without
            // any request to GitHub.
            window.model().git()->setGitHubCode(code);
            co_return;
        }
        co_await step(wizard);
        wizard->setRepoName(QStringLiteral("Website"));
        wizard->setGitHubAddress(QStringLiteral("verein/website"));
        co_await step(wizard);
    };
    window.sharedModel()->launch(drive());

    const QString shot = qEnvironmentVariable("SHOT_FILE");
    int result = 0;
    if (!shot.isEmpty()) {
        // The upload-done scene opens a second site, may wait five seconds for its entry and then
        // uploads, hence the longer delay.
        QTimer::singleShot(scene == u"upload-done" ? 12000 : 3500, &app, [shot, &window, wizard] {
            // The picture is put together from two grabs: the window, darkened with black at 60 of
            // 255, and the wizard on top, centred across and 40 pixels from the top. In a window
            // 1100 wide, a wizard of 700 would start at (1100 - 700) / 2 = 200.
            QPixmap picture = window.grab();
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
            const QPoint at((window.width() - wizard->width()) / 2, 40);
            painter.drawPixmap(at, wizard->grab());
            // The painter has to let go of the pixmap before it is saved.
            painter.end();
            picture.save(shot);
            // The scenes leave work running (a creation, a server check):
            // the picture is all this program is for.
            std::fflush(nullptr);
            // Ends the process without running destructors, so nothing waits for the work still
            // going on. It need not write out buffered output either, which is why the streams are
            // flushed first.
            std::_Exit(0);
        });
        result = app.exec();
    } else {
        result = app.exec();
    }
    if (scene == u"github-repo")
        TokenStore::remove(TokenStore::gitHubService(), login);
    return result;
}

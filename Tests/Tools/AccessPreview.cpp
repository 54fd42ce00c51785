// The access and account sheets, the Website menu and the help window, for
// screenshots (scripts/access-screenshots):
//   AccessPreview SCENE [FOLDER]
// SCENE is one of
//   access-github        the access sheet of a GitHub repository
//   access-gitea         the access sheet of a Gitea repository with a problem
//   access-plain         the access sheet of a plain Git server (the loopback
//                        server of the tests) after a wrong password
//   site-account         the site account sheet with two GitHub logins
//   account-gitea        the site account sheet of another server, as it
//                        shows again after an account change was cancelled
//   account-waiting      the same while a sign-in waits for its code
//   menu-folder FOLDER   the Website menu of a site open as a plain folder
//   menu-git FOLDER      the Website menu of a Git working copy
//   help                 the help window at a page (SHOT_HELP_PAGE, else
//                        "pflege/website-in-gitea/")
//   help-missing         the help window without help
//   access-held FOLDER   a Git site whose server refused the stored access:
//                        the held status line and the alert that offers
//                        "Zugang eingeben …"
//   setup-held FOLDER    a new site whose set-up commit is still missing
#include "App/RavelsundDuvadidApp.h"
#include "Help/HelpSchemeHandler.h"
#include "Help/HelpWindow.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Platform/HelpCenter.h"
#include "Platform/SingleWindows.h"
#include "Window/ContentView.h"
#include "Window/GitAccessSheet.h"
#include "Window/MainWindow.h"
#include "Window/SiteAccountSheet.h"
#include "Support/GitHttpServer.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace Ravelsund;

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HelpSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 2) {
        qWarning("usage: AccessPreview SCENE [FOLDER]");
        return 2;
    }
    const QString scene = QString::fromLocal8Bit(argv[1]);
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    // The plain Git server of "access-plain", for as long as the window.
    std::unique_ptr<QTemporaryDir> plainRoot;
    std::unique_ptr<Testing::GitHttpServer> server;
    MainWindow window;
    window.resize(1100, 720);
    window.move(0, 0);
    SiteModel &model = window.model();
    std::shared_ptr<SiteModel> shared = window.sharedModel();
    auto *content = window.findChild<ContentView *>();
    window.show();

    if (scene == u"access-github") {
        model.git()->setPendingAccess(AccessRequest{QUuid::createUuid(), QStringLiteral("/home/anna/Websites/verein"),
                                             QStringLiteral("https://anna@github.com/verein/website.git")});
    } else if (scene == u"access-gitea") {
        model.git()->setPendingAccess(AccessRequest{QUuid::createUuid(), QStringLiteral("/home/anna/Websites/verein"),
                                             QStringLiteral("http://gitea.example.org/verein/website.git")});
        QTimer::singleShot(300, [content] {
            GitAccessSheet *sheet = content->gitAccessSheet();
            sheet->tokenField()->setText(QStringLiteral("0123456789abcdef"));
            content->model().launch(sheet->go());
        });
    } else if (scene == u"access-plain") {
        // A bare repository behind the loopback smart-HTTP server: no Gitea
        // API, Basic authentication for anna.
        plainRoot = std::make_unique<QTemporaryDir>();
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
                                                  plainRoot->filePath(QStringLiteral("verein/website.git"))});
        server = std::make_unique<Testing::GitHttpServer>(plainRoot->path());
        server->requireCredentials(QStringLiteral("anna"), QStringLiteral("geheim"), true);
        model.git()->setPendingAccess(AccessRequest{QUuid::createUuid(), QStringLiteral("/home/anna/Websites/verein"),
                                             server->url(QStringLiteral("verein/website.git"))});
        QTimer::singleShot(300, [content] {
            GitAccessSheet *sheet = content->gitAccessSheet();
            sheet->accountField()->setText(QStringLiteral("anna"));
            sheet->tokenField()->setText(QStringLiteral("falsch"));
            content->model().launch(sheet->go());
        });
    } else if (scene == u"site-account" || scene == u"account-waiting") {
        model.setRoot(QStringLiteral("/home/anna/Websites/verein"));
        model.setMode(SiteMode::Git);
        model.git()->setSiteOrigin(QStringLiteral("https://anna@github.com/verein/website.git"));
        model.git()->setSiteAccountName(QStringLiteral("anna"));
        model.git()->setSiteAccountSource(GitWorkspace::CredentialSource::app);
        model.git()->setGitHubAccounts({QStringLiteral("anna"), QStringLiteral("bert-vereinsvorstand")});
        model.git()->setGitHubLogin(QStringLiteral("anna"));
        if (scene == u"account-waiting") {
            GitHubDeviceFlow::Code code;
            code.userCode = QStringLiteral("WDJB-MJHT");
            code.verificationURI = QUrl(QStringLiteral("https://github.com/login/device"));
            model.git()->setGitHubCode(code);
        }
        QTimer::singleShot(200, content, [content] { content->perform(WebsiteAction::of(WebsiteAction::Kind::siteAccount)); });
    } else if (scene == u"account-gitea") {
        model.setRoot(QStringLiteral("/home/anna/Websites/verein"));
        model.setMode(SiteMode::Git);
        model.git()->setSiteOrigin(QStringLiteral("https://anna@git.verein.example/verein/website.git"));
        model.git()->setSiteAccountName(QStringLiteral("anna"));
        model.git()->setSiteAccountSource(GitWorkspace::CredentialSource::app);
        QTimer::singleShot(200, content, [content] { content->perform(WebsiteAction::of(WebsiteAction::Kind::siteAccount)); });
    } else if (scene == u"menu-folder" || scene == u"menu-git") {
        model.setRoot(folder);
        model.setMode(scene == u"menu-git" ? SiteMode::Git : SiteMode::Folder);
        QTimer::singleShot(500, &window, [&window] {
            for (QAction *entry : window.menuBar()->actions()) {
                if (entry->menu() && entry->menu()->objectName() == QStringLiteral("websiteMenu"))
                    entry->menu()->popup(window.menuBar()->mapToGlobal(
                        window.menuBar()->actionGeometry(entry).bottomLeft()));
            }
        });
    } else if (scene == u"access-held") {
        model.setRoot(folder);
        model.setMode(SiteMode::Git);
        model.git()->setSiteOrigin(QStringLiteral("https://git.verein.example/verein/website.git"));
        model.git()->setGitInfo(QStringLiteral("2 Dateien im Entwurf, noch nicht hochgeladen"));
        model.git()->setRefusedAccount(QStringLiteral("anna"));
        model.setStatus(GitWorkspace::accessHeldStatus());
        QTimer::singleShot(300, &window, [&model] {
            model.setErrorMessage(QStringLiteral("Anmeldung abgelehnt. Bitte den Zugang (Token) prüfen.\n\n")
                                  + GitWorkspace::accessHeldAdvice(QStringLiteral("anna"))
                                  + QStringLiteral("\n\nGenaue Meldung: Hochladen: authentication required"));
        });
    } else if (scene == u"setup-held") {
        model.setRoot(folder);
        model.setMode(SiteMode::Folder);
        model.setSetupCommit(QStringLiteral("Ravelsund einrichten"));
    } else if (scene == u"help" || scene == u"help-missing") {
        window.hide();
        if (scene == u"help")
            SingleWindows::declare(SingleWindows::help, [] { return new HelpWindow; });
        else
            SingleWindows::declare(SingleWindows::help, [] { return new HelpWindow([] { return std::nullopt; }); });
        HelpCenter::ask(qEnvironmentVariable("SHOT_HELP_PAGE", QStringLiteral("pflege/website-in-gitea/")));
        if (QWidget *help = SingleWindows::window(SingleWindows::help))
            help->move(0, 0);
    } else {
        qWarning("unknown scene");
        return 2;
    }
    Q_UNUSED(shared);
    // Sheets and menus are pictured from the application itself, as the
    // desktop draws them (a virtual display without a window manager shows
    // new windows over the main window black).
    const QString shot = qEnvironmentVariable("SHOT_FILE");
    if (!shot.isEmpty())
        QTimer::singleShot(2500, &app, [shot, &window] {
            QWidget *front = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && (qobject_cast<QDialog *>(top) || qobject_cast<QMenu *>(top)))
                    front = top;
            QPixmap picture = window.grab();
            if (front) {
                QPainter painter(&picture);
                painter.drawPixmap(front->geometry().topLeft() - window.geometry().topLeft(), front->grab());
            }
            picture.save(shot);
            QApplication::quit();
        });
    const int result = app.exec();
    SingleWindows::reset();
    return result;
}

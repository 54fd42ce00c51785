// The clone sheet over the main window, for screenshots
// (scripts/clone-screenshots):
//   ClonePreview SCENE
// SCENE is one of
//   gitea            a Gitea address, account and token filled in
//   gitea-problems   plain http to another computer, an odd e-mail, the options open
//   github-out       GitHub, nobody signed in
//   github-in        GitHub, signed in
//   github-waiting   GitHub, a sign-in waiting for its code
//   installing       no sheet: the empty window while a fresh clone installs
//                    its packages
//   install-failed   no sheet: the alert after a fresh clone's install failed
//                    (corepack refused the package manager's signature)
#include "App/RavelsundDuvadidApp.h"
#include "Model/BusyScope.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Setup/CloneSheet.h"
#include "Tooling/InstallFailure.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Ravelsund;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 2) {
        qWarning("usage: ClonePreview SCENE");
        return 2;
    }
    const QString scene = QString::fromLocal8Bit(argv[1]);

    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("clone.email"), QStringLiteral("anna@verein.example"));
    MainWindow window;
    window.resize(1100, 720);
    window.move(0, 0);
    SiteModel &model = window.model();
    auto *content = window.findChild<ContentView *>();
    window.show();

    // The install of a fresh clone holds the window busy, as the clone does.
    std::unique_ptr<BusyScope> busy;
    const bool github = scene.startsWith(u"github");
    settings.setValue(QStringLiteral("clone.provider"), github ? QStringLiteral("GitHub") : QStringLiteral("Gitea"));
    if (scene == u"gitea") {
        settings.setValue(QStringLiteral("clone.url"), QStringLiteral("https://git.verein.example/verein/website.git"));
        settings.setValue(QStringLiteral("clone.account"), QStringLiteral("anna"));
    } else if (scene == u"gitea-problems") {
        settings.setValue(QStringLiteral("clone.url"), QStringLiteral("http://192.168.1.20:3000/verein/website.git"));
        settings.setValue(QStringLiteral("clone.account"), QStringLiteral("verein"));
        settings.setValue(QStringLiteral("clone.email"), QStringLiteral("anna@"));
    } else if (scene == u"github-in" || scene == u"github-waiting") {
        settings.setValue(QStringLiteral("clone.githubURL"), QStringLiteral("https://github.com/verein/website.git"));
        model.git()->setGitHubLogin(QStringLiteral("anna-beispiel"));
        if (scene == u"github-waiting") {
            GitHubDeviceFlow::Code code;
            code.userCode = QStringLiteral("WDJB-MJHT");
            code.verificationURI = QUrl(QStringLiteral("https://github.com/login/device"));
            model.git()->setGitHubCode(code);
        }
    } else if (scene == u"installing") {
        busy = std::make_unique<BusyScope>(model);
        model.setStatus(QStringLiteral("Installiere die Pakete der Website … · 312 Pakete installiert"));
    } else if (scene == u"install-failed") {
        const QStringList output = {
            QStringLiteral("/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535"),
            QStringLiteral("  if (key == null || signature == null) throw new Error(`Cannot find matching keyid: "
                           "${JSON.stringify({ signatures, keys })}`);"),
            QStringLiteral("                                              ^"),
            QString(),
            QStringLiteral("Error: Cannot find matching keyid: {\"signatures\":[{\"sig\":\"MEQCIHGx\",\"keyid\":"
                           "\"SHA256:DhQ8wR5APBvFHLF/+Tc+AYvPOdTpcIDqOhxsBHRwC7U\"}],\"keys\":[{\"expires\":null,"
                           "\"keyid\":\"SHA256:jl3bwswu80PjjokCgh0o2w5c2U4LhQAE57gj9cz1kzA\"}]}"),
            QStringLiteral("    at verifySignature (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535:47)"),
            QStringLiteral("    at async Object.runMain (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:23102:5)"),
            QStringLiteral("}"),
            QString(),
            QStringLiteral("Node.js v20.19.0"),
        };
        QTimer::singleShot(100, &model, [&model, output] {
            model.setErrorMessage(QStringLiteral("Geholt nach /home/anna/Websites/website, aber nicht zu öffnen: ")
                                  + InstallFailure::of(1, output).message());
        });
    } else if (scene != u"github-out") {
        qWarning("unknown scene");
        return 2;
    }
    settings.sync();
    QTimer::singleShot(200, content, [content, scene] {
        if (scene == u"installing" || scene == u"install-failed")
            return;
        content->perform(WebsiteAction::of(WebsiteAction::Kind::clone));
        CloneSheet *sheet = content->cloneSheet();
        if (!sheet)
            return;
        sheet->authorField()->setText(QStringLiteral("Anna Beispiel"));
        if (scene == u"gitea")
            sheet->tokenField()->setText(QStringLiteral("0123456789abcdef"));
        if (scene == u"gitea-problems")
            sheet->optionsButton()->click();
    });
    // The sheet is pictured from the application itself, over the window.
    const QString shot = qEnvironmentVariable("SHOT_FILE");
    if (!shot.isEmpty())
        QTimer::singleShot(2500, &app, [shot, &window] {
            QWidget *front = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && qobject_cast<QDialog *>(top))
                    front = top;
            QPixmap picture = window.grab();
            if (front) {
                QPainter painter(&picture);
                painter.drawPixmap(front->geometry().topLeft() - window.geometry().topLeft(), front->grab());
            }
            picture.save(shot);
            QApplication::quit();
        });
    return app.exec();
}

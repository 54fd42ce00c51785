// The new-site sheet in a window without a site, for screenshots
// (scripts/new-site-screenshots):
//   NewSitePreview SCENE PARENT [LIBRARY]
// SCENE is one of
//   fresh     a typed name and two library components ticked
//   running   the same after "Anlegen" (the commands are whatever is first
//             on the search path; the script puts slow stand-ins there)
//   failed    the same, once the run has failed
//   failed-install  the same, failed where the dependencies are installed
//   commit-hint     the window once the site is made and opened, asking for
//             the Git name and e-mail the first commit needs
// LIBRARY is stored as the setting "components.library"; SHOT_FILE names the
// picture, taken after SHOT_DELAY milliseconds (default 2500).
#include "App/RavelsundDuvadidApp.h"
#include "Help/HelpSchemeHandler.h"
#include "Model/SiteModel.h"
#include "Setup/NewSiteSheet.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

using namespace Ravelsund;

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HelpSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 3) {
        qWarning("usage: NewSitePreview SCENE PARENT");
        return 2;
    }
    const QString scene = QString::fromLocal8Bit(argv[1]);
    const QString parent = QString::fromLocal8Bit(argv[2]);
    if (argc > 3)
        QSettings().setValue(QStringLiteral("components.library"), QString::fromLocal8Bit(argv[3]));

    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.resize(1100, 720);
    window.move(0, 0);
    auto *content = window.findChild<ContentView *>();
    window.show();

    QTimer::singleShot(200, content, [content, scene, parent] {
        content->perform(WebsiteAction::of(WebsiteAction::Kind::newSite));
        NewSiteSheet *sheet = content->newSiteSheet();
        if (!sheet)
            return;
        sheet->setParentFolder(parent);
        sheet->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Mein Verein"));
        const QList<QCheckBox *> boxes = sheet->findChildren<QCheckBox *>();
        int ticked = 0;
        for (QCheckBox *box : boxes) {
            if (box->objectName().startsWith(QStringLiteral("components/")) && ticked < 2 &&
                box->objectName() != QStringLiteral("components/Chart.astro")) {
                box->setChecked(true);
                ++ticked;
            }
        }
        if (scene != u"fresh")
            sheet->findChild<QPushButton *>(QStringLiteral("create"))->click();
    });

    const QString shot = qEnvironmentVariable("SHOT_FILE");
    const int delay = qEnvironmentVariableIsSet("SHOT_DELAY") ? qEnvironmentVariableIntValue("SHOT_DELAY") : 2500;
    if (!shot.isEmpty())
        QTimer::singleShot(delay, &app, [shot, &window] {
            // The sheet is pictured from the application itself, over its
            // window, as the desktop draws it.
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
            QCoreApplication::exit(0);
        });
    return app.exec();
}

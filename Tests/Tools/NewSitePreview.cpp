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
//   quit      the running sheet, asked whether to end the run and quit
// LIBRARY is stored as the setting "components.library"; SHOT_FILE names the
// picture, taken after SHOT_DELAY milliseconds (default 2500).
#include "App/RavelsundDuvadidApp.h"
#include "Help/HelpSchemeHandler.h"
#include "Model/SiteModel.h"
#include <QPointer>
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

namespace {

QCoro::Task<> askToEndRuns(QPointer<MainWindow> window)
{
    QCoro::Task<bool> asking = window->agreeToEndRuns();
    co_await std::move(asking);
}

} // namespace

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
    if (scene == u"quit")
        QTimer::singleShot(1200, &window, [&window] { window.model().launch(askToEndRuns(&window)); });

    const QString shot = qEnvironmentVariable("SHOT_FILE");
    const int delay = qEnvironmentVariableIsSet("SHOT_DELAY") ? qEnvironmentVariableIntValue("SHOT_DELAY") : 2500;
    if (!shot.isEmpty())
        QTimer::singleShot(delay, &app, [shot, &window] {
            // The sheet is pictured from the application itself, over its
            // window, as the desktop draws it.
            // The sheet first, an alert over it last.
            QList<QWidget *> fronts;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && qobject_cast<QDialog *>(top))
                    fronts.insert(top->inherits("QMessageBox") ? fronts.size() : 0, top);
            QPixmap picture = window.grab();
            QPainter painter(&picture);
            for (QWidget *front : std::as_const(fronts))
                painter.drawPixmap(front->geometry().topLeft() - window.geometry().topLeft(), front->grab());
            painter.end();
            picture.save(shot);
            QCoreApplication::exit(0);
        });
    return app.exec();
}

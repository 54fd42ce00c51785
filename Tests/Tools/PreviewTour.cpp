// Pictures of the live preview and the environment check, for looking at
// them under a virtual display:
//   PreviewTour SITE STANDINS OUT_DIR
// SITE is a copy of the blog fixture with its node_modules linked; STANDINS
// a folder of stand-in "npm" and "node" programs that never finish (made by
// scripts/preview-screenshots) for the installing, starting and failed
// states.
#include "App/RavelsundDuvadidApp.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/SiteCheckPopover.h"
#include "Preview/SiteDuvadidPane.h"
#include "Preview/ToolsCheckView.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include "Foundation/DetachedTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

using namespace Ravelsund;

namespace {

void shoot(QWidget *widget, const QString &file)
{
    QTest::qWait(800);
    // The screen's pixels: the web view paints through the GPU path, which
    // a widget grab does not see.
    QWidget *top = widget->window();
    const QPixmap screen = top->screen()->grabWindow(0);
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    screen.copy(area).save(file);
    qInfo("%s", qPrintable(file));
}

bool waitFor(const std::function<bool()> &condition, int ms = 120000)
{
    return QTest::qWaitFor(condition, ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 4) {
        qWarning("usage: PreviewTour SITE STANDINS OUT_DIR");
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString standIns = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]) + QLatin1Char('/');
    MainWindow::setDidAutoOpen(true);
    // Windows delete themselves when closed.
    MainWindow &window = *new MainWindow;
    window.resize(1280, 800);
    window.move(0, 0);
    window.show();
    SiteModel &model = window.model();
    model.launch(model.siteOpening()->open(site));
    waitFor([&] { return model.root() && !model.siteOpening()->info(); });

    // The health button while it checks, and when it has checked.
    waitFor([&] { return !model.preview()->environment()->isRunning(); }, 60000);
    shoot(&window, out + "01-fenster-bereit.png");

    window.content()->setShowHealth(true);
    waitFor([&] { return !model.preview()->environment()->isRunning(); }, 60000);
    shoot(&window, out + "02-pruefung.png");
    window.content()->setShowHealth(false);

    window.content()->setShowSiteDuvadid(true);
    SiteDuvadidPane *pane = window.content()->duvadidPane();
    bool loaded = false;
    QObject::connect(pane->webView(), &QWebEngineView::loadFinished, pane, [&](bool ok) { loaded = loaded || ok; });
    waitFor([&] { return loaded; });
    shoot(&window, out + "03-vorschau-desktop.png");
    pane->setDevice(DuvadidDevice::phone);
    shoot(&window, out + "04-vorschau-handy.png");
    pane->setDevice(DuvadidDevice::tablet);
    shoot(&window, out + "05-vorschau-tablet.png");
    pane->setDevice(DuvadidDevice::desktop);
    window.content()->setShowSiteDuvadid(false);
    model.preview()->duvadid()->shutdown();

    // From here the stand-ins answer for npm and node.
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(standIns));
    model.preview()->duvadid()->setInstallConsent([](QString) -> QCoro::Task<bool> { co_return true; });
    const QString bare = QDir(site).filePath("../ohne-module");
    QDir().mkpath(bare);
    QFile::copy(site + "/package.json", bare + "/package.json");
    QFile::copy(site + "/package-lock.json", bare + "/package-lock.json");
    model.setRoot(QDir::cleanPath(bare));
    window.content()->setShowSiteDuvadid(true);
    waitFor([&] { return model.preview()->duvadid()->state().kind == DuvadidServer::State::Kind::installing; });
    shoot(&window, out + "06-installiert.png");
    model.preview()->duvadid()->shutdown();

    qputenv("STANDIN_NODE", "silent");
    window.content()->setShowSiteDuvadid(false);
    model.setRoot(site);
    window.content()->setShowSiteDuvadid(true);
    waitFor([&] { return model.preview()->duvadid()->state().kind == DuvadidServer::State::Kind::starting; });
    shoot(&window, out + "07-startet.png");

    qputenv("STANDIN_NODE", "fail");
    model.preview()->duvadid()->stop();
    runDetached(model.preview()->duvadid()->start(site), {});
    waitFor([&] { return model.preview()->duvadid()->state().kind == DuvadidServer::State::Kind::failed; });
    shoot(&window, out + "08-fehlgeschlagen.png");
    window.content()->setShowSiteDuvadid(false);

    // A fix running in the popover.
    qputenv("STANDIN_NPM", "slow");
    window.content()->setShowHealth(true);
    waitFor([&] { return !model.preview()->environment()->isRunning(); }, 60000);
    runDetached(model.preview()->environment()->apply(EnvironmentCheck::Fix::npmInstall, site), {});
    waitFor([&] { return model.preview()->environment()->log().size() > 5; }, 20000);
    shoot(&window, out + "09-pruefung-fix.png");
    window.content()->setShowHealth(false);

    ToolsCheckView tools;
    tools.resize(560, 460);
    tools.move(0, 0);
    tools.show();
    waitFor([&] { return !tools.check()->isRunning(); }, 60000);
    shoot(&tools, out + "10-werkzeuge.png");

    model.preview()->duvadid()->shutdown();
    window.closeWithoutSaving();

    // A site as it comes from a public repository, without its packages and
    // schemas: the refusal with its button, then the check over the window.
    qunsetenv("RAVELSUND_TEST_PATH");
    const QString unprepared = QDir::cleanPath(QDir(site).filePath("../unvorbereitet"));
    QDir().mkpath(unprepared + "/src");
    for (const char *file : {"package.json", "package-lock.json", "src/content.config.ts"})
        QFile::copy(site + "/" + QLatin1String(file), unprepared + "/" + QLatin1String(file));
    MainWindow &fresh = *new MainWindow;
    fresh.resize(1280, 800);
    fresh.move(0, 0);
    fresh.show();
    fresh.model().launch(fresh.model().siteOpening()->open(unprepared));
    QMessageBox *refusal = nullptr;
    waitFor([&] {
        refusal = fresh.findChild<QMessageBox *>();
        return refusal && refusal->isVisible();
    }, 30000);
    shoot(&fresh, out + "11-verweigert.png");
    if (refusal) {
        for (QAbstractButton *button : refusal->buttons())
            if (button->text() == QStringLiteral("Umgebung prüfen …"))
                button->click();
    }
    waitFor([&] { return fresh.content()->showHealth() && !fresh.model().preview()->environment()->isRunning(); }, 60000);
    shoot(&fresh, out + "12-verweigert-pruefung.png");
    fresh.content()->setShowHealth(false);
    fresh.closeWithoutSaving();
    return 0;
}

// Pictures of the screen's whole area, for looking at them under a virtual
// display of the size given (scripts/panels-screenshots):
//   PanelsTour SITE BARE OFFLINE STANDINS OUT_DIR
// SITE is a copy of the blog fixture with its node_modules linked, BARE one
// without them, OFFLINE one with them but without schemas; STANDINS a folder of stand-in "npm" (an install that fails with a long output) and
// "node" (a development server that names the address in STANDIN_ADDRESS).
// Pictures: the check's panel after the failed install, the preview while
// its first page is prepared and while a later page takes a while, and the
// window's message when "astro sync" fails for a loader without connection.
#include "App/RavelsundDuvadidApp.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Preview/SiteDuvadidPane.h"
#include "Support/FixtureSites.h"
#include "Support/HeldHttpServer.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include "Foundation/DetachedTask.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QMessageBox>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>

using namespace Ravelsund;

namespace {

void shoot(const QString &file)
{
    QTest::qWait(800);
    QScreen *screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(file);
    qInfo("%s", qPrintable(file));
}

bool waitFor(const std::function<bool()> &condition, int ms = 120000)
{
    return QTest::qWaitFor(condition, ms);
}

// A main window over most of the screen, as a person sizes it.
MainWindow &newWindow()
{
    MainWindow &window = *new MainWindow;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.resize(std::max(area.width() - 80, MainWindow::minimumWindowSize.width()),
                  std::max(area.height() - 120, MainWindow::minimumWindowSize.height()));
    window.move(area.left() + 20, area.top() + 40);
    window.show();
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 6) {
        qWarning("usage: PanelsTour SITE BARE OFFLINE STANDINS OUT_DIR");
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString bare = QString::fromLocal8Bit(argv[2]);
    const QString offline = QString::fromLocal8Bit(argv[3]);
    const QString standIns = QString::fromLocal8Bit(argv[4]);
    const QString out = QString::fromLocal8Bit(argv[5]) + QLatin1Char('/');
    const QString size = QStringLiteral("%1x%2")
                             .arg(QGuiApplication::primaryScreen()->geometry().width())
                             .arg(QGuiApplication::primaryScreen()->geometry().height());
    MainWindow::setDidAutoOpen(true);
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(standIns));

    // The check's panel after an install that failed with a long output,
    // over a site whose packages are missing.
    {
        MainWindow &window = newWindow();
        SiteModel &model = window.model();
        model.launch(model.siteOpening()->open(bare));
        waitFor([&] { return model.root() && !model.siteOpening()->info(); });
        EnvironmentCheck *check = model.preview()->environment();
        waitFor([&] { return !check->isRunning(); }, 60000);
        runDetached(check->apply(EnvironmentCheck::Fix::npmInstall, bare), {});
        waitFor([&] { return !check->fixing() && !check->isRunning(); }, 60000);
        window.content()->setShowHealth(true);
        waitFor([&] { return !check->isRunning(); }, 60000);
        shoot(out + "pruefung-nach-fehler-" + size + ".png");
        window.content()->setShowHealth(false);
        window.closeWithoutSaving();
    }

    // The preview while its first page is prepared, and while a later page
    // takes a while.
    {
        Testing::HeldHttpServer server;
        server.hold("/");
        qputenv("STANDIN_ADDRESS", server.base().toString().toUtf8());
        MainWindow &window = newWindow();
        SiteModel &model = window.model();
        model.launch(model.siteOpening()->open(site));
        waitFor([&] { return model.root() && !model.siteOpening()->info(); });
        window.content()->setShowSiteDuvadid(true);
        waitFor([&] { return server.waiting() > 0; });
        shoot(out + "vorschau-vorbereitet-" + size + ".png");
        SiteDuvadidPane *pane = window.content()->duvadidPane();
        bool loaded = false;
        QObject::connect(pane->webView(), &QWebEngineView::loadFinished, pane, [&](bool ok) { loaded = ok; });
        server.release();
        waitFor([&] { return loaded; });
        loaded = false;
        server.hold("/blog/");
        pane->webView()->load(server.base().resolved(QUrl("/blog/")));
        waitFor([&] { return pane->saysSlowLoad(); }, 20000);
        shoot(out + "vorschau-laedt-noch-" + size + ".png");
        server.release();
        waitFor([&] { return loaded; });
        model.preview()->duvadid()->shutdown();
        window.closeWithoutSaving();
    }

    // "astro sync" of a site whose loader fetches from a server that cannot
    // be reached: the site's own Astro.
    {
        qunsetenv("RAVELSUND_TEST_PATH");
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QString port = QString::number(probe.serverPort());
        probe.close();
        Testing::addFetchingCollection(offline, "http://127.0.0.1:" + port + "/termine.json");
        MainWindow &window = newWindow();
        window.model().launch(window.model().siteOpening()->open(offline));
        QMessageBox *message = nullptr;
        waitFor([&] {
            message = window.findChild<QMessageBox *>();
            return message && message->isVisible();
        });
        shoot(out + "sync-fehlgeschlagen-" + size + ".png");
        window.closeWithoutSaving();
    }
    return 0;
}

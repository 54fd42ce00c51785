#include "Model/SiteModel.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;

// A site whose schemas are missing and one of whose loaders fetches its
// entries from a server: without a connection the site's own "astro sync"
// fails, and the window says in German what failed and what to do, then
// Astro's own line, then the end of its output.
TEST(OpeningFailureIntegration, ALoaderWithoutAConnectionIsSaidInGermanWithAstrosLineAndTheOutputBelow)
{
    QSettings().clear();
    MainWindow::setDidAutoOpen(true);
    RecordingDialogPresenter presenter;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString port = QString::number(probe.serverPort());
    probe.close(); // nothing answers there now

    QTemporaryDir folder;
    const QString site = folder.filePath("termine");
    QDir().mkpath(site);
    ASSERT_TRUE(Testing::copyFixtureSite("blog", site, true));
    ASSERT_TRUE(Testing::addFetchingCollection(site, "http://127.0.0.1:" + port + "/termine.json"));

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.content()->perform(WebsiteAction::openRecent(site));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.requests.isEmpty(); }, 120000));

    const QString message = presenter.requests.first().message;
    EXPECT_EQ(message.section("\n\n", 0, 0),
              "Website lässt sich nicht öffnen: astro sync ist fehlgeschlagen (Exit 1): Ein Loader der Website lädt "
              "Daten aus dem Internet, und die Website braucht eine Verbindung, um geöffnet zu werden. Bitte die "
              "Internetverbindung prüfen und die Website noch einmal öffnen.")
        << message.toStdString();
    EXPECT_EQ(message.section("\n\n", 1, 1), "Genaue Meldung: connect ECONNREFUSED 127.0.0.1:" + port);
    const QString output = message.section("\n\n", 2);
    EXPECT_TRUE(output.contains("ECONNREFUSED")) << output.toStdString();
    EXPECT_LE(output.split('\n').size(), 8);
    EXPECT_FALSE(window.model().root());
    MainWindow::setDidAutoOpen(false);
}

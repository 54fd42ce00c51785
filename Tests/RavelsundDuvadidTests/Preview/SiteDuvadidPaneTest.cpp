#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Preview/DuvadidServer.h"
#include "Preview/SiteDuvadidPane.h"
#include "Preview/StandInTools.h"
#include "Support/HeldHttpServer.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/RecordingWorkspace.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Kind = DuvadidServer::State::Kind;

namespace {

class SiteDuvadidPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings outlive a test, so a device or browser chosen by an earlier one would otherwise
        // carry over into the next.
        QSettings().remove("duvadidDevice");
        QSettings().remove("duvadid.externalBrowser");
        QFile package(site.filePath("package.json"));
        package.open(QIODevice::WriteOnly);
        package.write("{}");
        package.close();
        writeStandInAstro(site.path());
        // Any path is answered with a page that names it, so a test can load an address it has
        // made up.
        pages.setHandler([](const RecordedRequest &request) {
            FakeResponse response;
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            response.body = "<html><body><a id=weiter href=\"/zwei/\">weiter</a> " + request.url.path().toUtf8()
                + "</body></html>";
            return response;
        });
        // A process gets its copy of the environment when it starts, so the address has to be in
        // place before a test sets the root.
        qputenv("STANDIN_ADDRESS", pages.base().toString().toUtf8());
        model = SiteModel::create();
    }
    void TearDown() override
    {
        pane.reset();
        model->preview()->duvadid()->shutdown();
    }

    // Left to each test and not done in SetUp, because some need the pane before the site is set
    // and others after.
    void openPane()
    {
        pane = std::make_unique<SiteDuvadidPane>(model);
        // Wider than the tablet's 822 pixels, so the width limits of the devices have room to
        // show.
        pane->resize(1000, 700);
        pane->show();
        QObject::connect(pane->webView(), &QWebEngineView::loadFinished, pane.get(), [this](bool ok) {
            if (ok)
                finished = pane->webView()->url().path();
        });
    }
    // True at once if this path was the last one recorded, so it cannot be used to wait for a
    // reload of the same page.
    bool waitForLoad(const QString &path)
    {
        return waitUntil([&] { return finished == path; });
    }
    QString finished;

    StandInTools tools;
    QTemporaryDir site;
    LoopbackHttpServer pages;
    std::shared_ptr<SiteModel> model;
    std::unique_ptr<SiteDuvadidPane> pane;
};

TEST_F(SiteDuvadidPaneTest, ContentAndControlsFollowTheServersState)
{
    openPane();
    // No site: the empty state, nothing to reload or open.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    // The condition above is never true, so its 100 ms pass in full while events are handled; the
    // empty state has to be there after that and not only at the start.
    EXPECT_EQ(pane->currentContent(), pane->emptyContent());

    struct Case
    {
        const char *name;
        // Runs before the root is set again, so the variables it changes reach the server started
        // next.
        std::function<void()> arrange;
        Kind kind;
        QString title;
        QString detail;
    } cases[] = {
        {"installing",
         [&] {
             // Without node_modules the start has to install first, and the waiting npm keeps it
             // there; otherwise the state could pass before the test sees it.
             QDir(site.filePath("node_modules")).removeRecursively();
             qputenv("STANDIN_NPM", "wait");
             model->preview()->duvadid()->setInstallConsent([](QString) -> QCoro::Task<bool> { co_return true; });
         },
         Kind::installing, "Abhängigkeiten werden installiert (npm ci) …",
         "Beim ersten Mal für diese Site, das kann einige Minuten dauern."},
        {"starting",
         [&] {
             // The install runs on after a stop and keeps the site's
             // command until it ends; a second one waits for it.
             model->preview()->duvadid()->stop();
             tools.release();
             ASSERT_TRUE(waitUntil([&] { return !model->siteCommand(); }));
             qputenv("STANDIN_NODE", "silent");
         },
         Kind::starting, "astro dev startet …", ""},
        {"failed", [&] { qputenv("STANDIN_NODE", "exit0"); }, Kind::failed,
         "Der Vorschau-Server hat sich beendet (Exit 0).", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        model->preview()->duvadid()->stop();
        // From the second case on the site is already the root. Taking it away first makes the
        // next call a real change, which starts a server again.
        model->setRoot(std::nullopt);
        model->setRoot(site.path());
        ASSERT_TRUE(waitUntil([&] { return model->preview()->duvadid()->state().kind == c.kind; }))
            << int(model->preview()->duvadid()->state().kind) << model->preview()->duvadid()->state().message.toStdString()
            << model->preview()->duvadid()->log().join("|").toStdString();
        EXPECT_FALSE(pane->reloadButton()->isEnabled());
        EXPECT_FALSE(pane->browserButton()->isEnabled());
        if (c.kind == Kind::failed) {
            EXPECT_EQ(pane->currentContent(), pane->failedContent());
            EXPECT_EQ(pane->failureText(), c.title);
            EXPECT_TRUE(pane->logText().contains("fertig"));
        } else {
            EXPECT_EQ(pane->currentContent(), pane->progressContent());
            EXPECT_EQ(pane->progressTitle(), c.title);
            EXPECT_EQ(pane->progressDetail(), c.detail);
        }
    }

    // "Umgebung prüfen …" asks the window for the check.
    pane->environmentButton()->click();
    EXPECT_TRUE(model->preview()->showEnvironmentRequested());
    // "Erneut versuchen" starts afresh.
    qputenv("STANDIN_NODE", "address");
    pane->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->preview()->duvadid()->state().kind == Kind::running; }));
    // A second wait, because a running server is not yet a page: until the first load has come the
    // pane still shows progress.
    ASSERT_TRUE(waitUntil([&] { return pane->currentContent() == pane->pageContent(); }));
    EXPECT_TRUE(pane->reloadButton()->isEnabled());
    EXPECT_TRUE(pane->browserButton()->isEnabled());
}

// Astro builds a page when it is first asked for, which takes seconds to
// minutes: until the first page has come the pane says that it is being
// prepared, and a later load that takes a while says so again above the
// page.
TEST_F(SiteDuvadidPaneTest, SaysThePageIsBeingPreparedUntilItComesAndWhenALoadTakesAWhile)
{
    // Keeps back the answer to "/", so the time between a running server and its first page lasts
    // as long as the test needs.
    HeldHttpServer server;
    server.hold("/");
    qputenv("STANDIN_ADDRESS", server.base().toString().toUtf8());
    qputenv("STANDIN_NODE", "address");
    model->setRoot(site.path());
    openPane();
    ASSERT_TRUE(waitUntil([&] { return model->preview()->duvadid()->state().kind == Kind::running; }));
    ASSERT_TRUE(waitUntil([&] { return server.waiting() > 0; }));
    EXPECT_EQ(pane->currentContent(), pane->progressContent());
    EXPECT_EQ(pane->progressTitle(), "Die Seite wird vorbereitet …");
    EXPECT_EQ(pane->progressDetail(),
              "Astro baut die Seite beim ersten Aufruf. Bei großen Websites kann das eine Minute dauern.");
    // Reloading is possible while the first page is still awaited, unlike during the install or
    // the start, when no server is there to ask.
    EXPECT_TRUE(pane->reloadButton()->isEnabled());

    server.release();
    ASSERT_TRUE(waitForLoad("/"));
    EXPECT_EQ(pane->currentContent(), pane->pageContent());
    EXPECT_FALSE(pane->saysSlowLoad());

    // A later page that takes a while: the page stays, the bar above it
    // says why nothing changes yet, and goes once the page has come.
    server.hold("/langsam/");
    pane->webView()->load(server.base().resolved(QUrl("/langsam/")));
    ASSERT_TRUE(waitUntil([&] { return server.waiting() > 0; }));
    // The request has reached the server, yet the bar is not up: it comes only after
    // slowLoadDelay, so a load that ends sooner shows none. The next wait allows four times the
    // delay, which leaves room for a slow machine.
    EXPECT_FALSE(pane->saysSlowLoad());
    ASSERT_TRUE(waitUntil([&] { return pane->saysSlowLoad(); }, SiteDuvadidPane::slowLoadDelay * 4));
    EXPECT_EQ(pane->currentContent(), pane->pageContent());
    server.release();
    ASSERT_TRUE(waitForLoad("/langsam/"));
    EXPECT_FALSE(pane->saysSlowLoad());
}

TEST_F(SiteDuvadidPaneTest, ShowsTheSiteRootAndKeepsItsOwnHistory)
{
    qputenv("STANDIN_NODE", "address");
    model->setRoot(site.path());
    openPane();
    EXPECT_FALSE(pane->backButton()->isEnabled());
    EXPECT_FALSE(pane->forwardButton()->isEnabled());
    ASSERT_TRUE(waitForLoad("/"));
    EXPECT_EQ(pane->addressText(), "/");

    pane->webView()->load(pages.base().resolved(QUrl("/ärger/")));
    ASSERT_TRUE(waitUntil([&] { return pane->backButton()->isEnabled(); }));
    // The address is shown percent-encoded: "ä" is the two bytes C3 A4 in UTF-8, hence "%C3%A4".
    EXPECT_EQ(pane->addressText(), "/%C3%A4rger/");
    EXPECT_FALSE(pane->forwardButton()->isEnabled());
    pane->backButton()->click();
    // The history may change before the view has gone back to the page.
    ASSERT_TRUE(waitUntil(
        [&] { return pane->forwardButton()->isEnabled() && pane->webView()->url().path() == QLatin1String("/"); }));

    // A new page's address of the server that is no selection: the page
    // keeps where the user is.
    pane->load();
    EXPECT_EQ(pane->webView()->url().path(), "/");
}

TEST_F(SiteDuvadidPaneTest, WidthsPerDevice)
{
    // No known device has this name, so the pane has to fall back to the desktop when the stored
    // value means nothing to it.
    QSettings().setValue("duvadidDevice", "watch");
    openPane();
    EXPECT_EQ(pane->device(), DuvadidDevice::desktop);
    struct Case
    {
        DuvadidDevice device;
        // The page's width plus one pixel of border on either side: 390 + 2 = 392 for the phone,
        // 820 + 2 = 822 for the tablet. The desktop has Qt's largest widget size, which means no
        // limit, and neither margin nor border.
        int maximum;
        int margin;
    } cases[] = {
        {DuvadidDevice::phone, 390 + 2, 8},
        {DuvadidDevice::tablet, 820 + 2, 8},
        {DuvadidDevice::desktop, QWIDGETSIZE_MAX, 0},
    };
    for (const Case &c : cases) {
        pane->setDevice(c.device);
        // The choice is stored as soon as it is made, not when the pane closes.
        EXPECT_EQ(QSettings().value("duvadidDevice").toString(), DuvadidDevices::toString(c.device));
        EXPECT_EQ(pane->pageFrame()->maximumWidth(), c.maximum);
        // The margin belongs to the layout around the frame, so it is read from the parent.
        EXPECT_EQ(pane->pageFrame()->parentWidget()->layout()->contentsMargins().left(), c.margin);
        EXPECT_EQ(pane->pageFrame()->styleSheet().contains("border: 1px"), c.margin > 0);
    }
}

TEST_F(SiteDuvadidPaneTest, OpensInTheChosenBrowserOrTheDefaultOne)
{
    QTemporaryDir data;
    QDir(data.path()).mkpath("applications/sub");
    // Each entry holds two further names, a translated one in the same group and one in an action
    // group behind it. Neither may replace the plain Name, which is what the browser list has to
    // show.
    const auto entry = [&](const QString &file, const QString &name, const QString &exec, const QString &types) {
        QFile desktop(data.filePath("applications/" + file));
        desktop.open(QIODevice::WriteOnly);
        desktop.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Lokal\nExec=" + exec
                       + "\nMimeType=" + types + "\n[Desktop Action neu]\nName=Neu\n")
                          .toUtf8());
    };
    entry("zeta.desktop", "Zeta", "zeta --neu %u", "text/html;x-scheme-handler/http;");
    entry("sub/alpha.desktop", "Älpha", "\"/opt/alpha browser/alpha\" %U", "x-scheme-handler/http");
    // Handles plain text and no web address, so it has to be missing from the two browsers found
    // below.
    entry("editor.desktop", "Editor", "editor %f", "text/plain;");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()));
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    // Points to a folder that does not exist, so browsers installed for the person running the
    // test stay out of the list.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath("leer")));

    const std::vector<DuvadidBrowser> browsers = SiteDuvadidPane::installedBrowsers();
    ASSERT_EQ(browsers.size(), 2u);
    // The id is the path below "applications" with the slash turned into a hyphen:
    // sub/alpha.desktop becomes sub-alpha.desktop. This id is also what setBrowserID takes further
    // down.
    EXPECT_EQ(browsers[0].id, "sub-alpha.desktop");
    EXPECT_EQ(browsers[0].name, "Älpha");
    EXPECT_EQ(browsers[1].id, "zeta.desktop");

    qputenv("STANDIN_NODE", "address");
    model->setRoot(site.path());
    openPane();
    ASSERT_TRUE(waitForLoad("/"));
    // The signal is sent by hand, so the menu gets its entries without being opened on the screen.
    emit pane->browserMenu()->aboutToShow();
    QStringList titles;
    for (QAction *action : pane->browserMenu()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Standardbrowser", "Älpha", "Zeta"}));

    RecordingWorkspace workspace;
    const QUrl page = pages.base().resolved(QUrl("/"));
    pane->setBrowserID("sub-alpha.desktop");
    pane->openExternally();
    ASSERT_EQ(workspace.openedWith.size(), 1);
    // The quoted program stays one argument despite the space in its path, and the address takes
    // the place of %U.
    EXPECT_EQ(workspace.openedWith[0], (QStringList{"/opt/alpha browser/alpha", page.toString()}));
    // Gone from the computer: the default browser.
    pane->setBrowserID("weg.desktop");
    pane->openExternally();
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>{page});

    qputenv("XDG_DATA_DIRS", oldDirs);
    qputenv("XDG_DATA_HOME", oldHome);
}

// The pane stays on the site's own server: a link or a redirect to another
// server is cancelled, and the bar offers it in the browser.
TEST_F(SiteDuvadidPaneTest, ANavigationToAnotherServerIsOfferedInTheBrowser)
{
    LoopbackHttpServer foreign;
    foreign.setHandler([](const RecordedRequest &) {
        FakeResponse response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body = "<html><body>fremd</body></html>";
        return response;
    });
    const QUrl elsewhere = foreign.base().resolved(QUrl("/fremd/"));
    pages.setHandler([elsewhere](const RecordedRequest &request) {
        FakeResponse response;
        // This link begins on the site's own server and leaves it only with the answer, so looking
        // at the link's target alone would not catch it.
        if (request.url.path() == QLatin1String("/umleitung/")) {
            response.status = 302;
            response.headers = {{"Location", elsewhere.toString().toUtf8()}};
            return response;
        }
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body = "<html><body><a id=fremd href=\"" + elsewhere.toString().toUtf8() +
                        "\">fremd</a> <a id=um href=\"/umleitung/\">um</a></body></html>";
        return response;
    });
    qputenv("STANDIN_NODE", "address");
    model->setRoot(site.path());
    openPane();
    ASSERT_TRUE(waitForLoad("/"));
    const QUrl home = pane->webView()->url();
    EXPECT_TRUE(pane->offeredAddress().isEmpty());
    EXPECT_FALSE(pane->findChild<QWidget *>("foreignBanner")->isVisible());

    for (const char *link : {"fremd", "um"}) {
        SCOPED_TRACE(link);
        // The first round leaves the banner up; hidden again, it cannot satisfy the second round's
        // check by itself.
        pane->findChild<QWidget *>("foreignBanner")->hide();
        // The click happens inside the page, so the view treats it as a navigation that the page
        // started and not as a load asked for by the pane.
        pane->webView()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(link));
        ASSERT_TRUE(waitUntil([&] { return pane->offeredAddress() == elsewhere; }));
        EXPECT_TRUE(pane->findChild<QWidget *>("foreignBanner")->isVisible());
        EXPECT_TRUE(pane->findChild<QLabel *>("foreignText")->text().contains(elsewhere.host()));
        // Cancelled means that the view stays where it was: both its address and the text in the
        // bar are unchanged.
        EXPECT_EQ(pane->webView()->url(), home);
        EXPECT_EQ(pane->addressText(), "/");
    }
    // Neither the link nor the redirect reached the other server, so the navigation is stopped
    // before any request goes out and not after the page has come.
    EXPECT_TRUE(foreign.requests().isEmpty());

    // Offered in the browser, as "Im Browser öffnen" does for the site.
    RecordingWorkspace workspace;
    pane->offerButton()->click();
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>{elsewhere});
    EXPECT_FALSE(pane->findChild<QWidget *>("foreignBanner")->isVisible());
    EXPECT_EQ(pane->webView()->url(), home);
}

// Turns the Exec line of a desktop entry into a program with its arguments. %u and %U give way to
// the address, %i and %c vanish, and %% becomes a single percent sign; a line without a place for
// the address gets it at the end. The address is passed in encoded form, so "a b" arrives as
// "a%20b" and stays one argument.
TEST(DuvadidBrowser, CommandOfAnExecLine)
{
    const QUrl url("http://127.0.0.1:4321/a b");
    EXPECT_EQ(DuvadidBrowser::command("firefox %u", url), (QStringList{"firefox", "http://127.0.0.1:4321/a%20b"}));
    EXPECT_EQ(DuvadidBrowser::command("chromium --new-window", url),
              (QStringList{"chromium", "--new-window", "http://127.0.0.1:4321/a%20b"}));
    EXPECT_EQ(DuvadidBrowser::command("b %i %c %U --x=100%%", url),
              (QStringList{"b", "http://127.0.0.1:4321/a%20b", "--x=100%"}));
    // A quote that is never closed gives an empty list, so no half-read command can be started.
    EXPECT_EQ(DuvadidBrowser::command("\"offen", url), QStringList{});
}

} // namespace

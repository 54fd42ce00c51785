/*
 * Drives the main window and the preview server with real Astro and npm on temporary copies of the
 * blog fixture. One test follows a prepared site from opening until its server ends with the
 * window, one lets the server install missing packages after consent, and one repairs a refused
 * site through the buttons of the check. Servers, installs and page loads finish while the event
 * loop runs, so the tests poll the state with waitUntil between steps. Those with a window set the
 * static auto-open flag before making it and reset it once the window is gone.
 */
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Preview/DuvadidServer.h"
#include "Preview/SiteDuvadidPane.h"
#include "Preview/EnvironmentRow.h"
#include "Preview/SiteCheckPopover.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Platform/AlertRequest.h"
#include "Preview/StandInTools.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include "Foundation/DetachedTask.h"

#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <csignal>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Kind = DuvadidServer::State::Kind;

namespace {

// Signal 0 delivers nothing and only asks whether the process exists. The id has to be above 0
// first: kill takes 0 for the caller's own process group and -1 for every process it may signal,
// so both could pass for a living server.
bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// The two flags choose how much of the site is ready. Linked packages save the install and copied
// schemas save the sync; with neither, both are still to be done. The folder has to outlive the
// returned path.
QString blogCopy(const QTemporaryDir &folder, bool linkNodeModules, bool schemas)
{
    const QString target = folder.filePath("blog");
    QDir().mkpath(target);
    EXPECT_TRUE(copyFixtureSite("blog", target, linkNodeModules));
    if (schemas) {
        const QDir from(fixtureSitePath("blog") + "/.astro/collections");
        QDir().mkpath(target + "/.astro/collections");
        for (const QString &file : from.entryList(QDir::Files))
            QFile::copy(from.filePath(file), target + "/.astro/collections/" + file);
    }
    return target;
}

TEST(PreviewIntegration, RealAstroDevInTheWindowEndsWithTheWindow)
{
    QSettings().remove("duvadidDevice");
    MainWindow::setDidAutoOpen(true);
    QTemporaryDir folder;
    // Packages and schemas are both there, so no question and no install comes between opening the
    // site and starting its server.
    const QString site = blogCopy(folder, true, true);
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->model().launch(window->model().siteOpening()->open(site));
    // A root alone does not end the wait: the opening's info has to be gone too, and only then is
    // the toggle expected to be enabled.
    ASSERT_TRUE(waitUntil([&] { return window->model().root() && !window->model().siteOpening()->info(); }));

    QAction *toggle = window->findChild<QAction *>("previewToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isEnabled());
    toggle->trigger();
    SiteDuvadidPane *pane = window->content()->duvadidPane();
    ASSERT_NE(pane, nullptr);
    QString finished;
    // A failed load leaves the variable as it was, so waiting for a path means waiting for a page
    // that really came. It is connected before the test next runs the event loop, so the first
    // load is not missed.
    QObject::connect(pane->webView(), &QWebEngineView::loadFinished, pane, [&](bool ok) {
        if (ok)
            finished = pane->webView()->url().path();
    });
    DuvadidServer *server = window->model().preview()->duvadid();
    ASSERT_TRUE(waitUntil([&] { return server->state().kind == Kind::running || server->state().kind == Kind::failed; },
                          std::chrono::seconds(120)));
    ASSERT_EQ(server->state().kind, Kind::running) << server->log().join("\n").toStdString();
    // Kept as a number, because the server must not be touched after window.reset() while the
    // process still has to be checked.
    const qint64 pid = server->serverProcessId();
    EXPECT_TRUE(processAlive(pid));
    ASSERT_TRUE(waitUntil([&] { return finished == "/"; }, std::chrono::seconds(120)));
    EXPECT_EQ(pane->addressText(), "/");

    // Selecting an entry loads its address.
    window->model().setSidebarSelection(SidebarItem::collection("blog"));
    window->model().setSelectedEntry(QStringLiteral("src/content/blog/hallo-welt.md"));
    // The expected path comes from the model and is not written down here, so the pane has to
    // follow whatever address the model gives. An entry without one fails the test; skipping it
    // would hide that nothing was checked.
    if (const std::optional<QString> address = window->model().duvadidPath()) {
        ASSERT_TRUE(waitUntil([&] { return finished == *address; }, std::chrono::seconds(120)))
            << address->toStdString() << " " << finished.toStdString();
    } else {
        ADD_FAILURE() << "the entry has no address";
    }

    // Switched off, the server runs on; the window's end ends it.
    toggle->trigger();
    EXPECT_EQ(window->content()->duvadidPane(), nullptr);
    EXPECT_EQ(server->state().kind, Kind::running);
    window->close();
    window.reset();
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, std::chrono::seconds(30)));
    MainWindow::setDidAutoOpen(false);
}

// The start itself brings the install about: it finds no packages, asks with the command it wants
// to run, and gets to Astro only after the yes.
TEST(PreviewIntegration, RealNpmCiAfterConsent)
{
    QTemporaryDir folder;
    const QString site = blogCopy(folder, false, false);
    DuvadidServer server;
    QStringList asked;
    // Each question is noted before it is agreed to, so the comparison below also shows that it
    // was asked exactly once.
    server.setInstallConsent([&](QString command) -> QCoro::Task<bool> {
        asked << command;
        co_return true;
    });
    runDetached(server.start(site), {});
    // One limit covers the real install and the start together, hence 400 seconds where linked
    // packages get 120.
    ASSERT_TRUE(waitUntil([&] { return server.state().kind == Kind::running || server.state().kind == Kind::failed; },
                          std::chrono::seconds(400)));
    EXPECT_EQ(server.state().kind, Kind::running) << server.log().join("\n").toStdString();
    EXPECT_EQ(asked, QStringList{"npm ci"});
    EXPECT_TRUE(QFileInfo::exists(site + "/node_modules/.bin/astro"));
    server.shutdown();
}

// A site without node_modules and schemas, as it comes from a public
// repository: the refusal offers the check, whose fixes install (the real
// npm ci) and generate the schemas (the real sync); then the site opens.
TEST(PreviewIntegration, AnUnpreparedSiteOpensAfterTheCheckFixesIt)
{
    QSettings().setValue("npm.registryBase", "http://127.0.0.1:9/");
    RecordingDialogPresenter dialogs;
    // The prepared answer picks a button by its text, so it has to match the first button compared
    // below.
    dialogs.answers = {"Umgebung prüfen …"};
    MainWindow::setDidAutoOpen(true);
    QTemporaryDir folder;
    const QString site = blogCopy(folder, false, false);
    auto window = std::make_unique<MainWindow>();
    window->show();
    SiteModel &model = window->model();
    model.launch(model.siteOpening()->open(site));
    ASSERT_TRUE(waitUntil([&] { return window->content()->showHealth(); }));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].message.startsWith(
        "Website lässt sich nicht öffnen: Die Schemas (.astro/collections) fehlen"));
    EXPECT_EQ(dialogs.requests[0].buttons,
              (QList<AlertRequest::Button>{{"Umgebung prüfen …"}, {"OK", AlertRequest::Role::cancel}}));
    // The refusal leaves no site open; the check works on the refused folder all the same.
    EXPECT_FALSE(model.root());
    SiteCheckPopover *popover = window->content()->siteCheckPopover();
    ASSERT_TRUE(popover && popover->isVisible());
    EXPECT_EQ(popover->header(), "blog");

    // Looked up anew at each step, since the fixes on offer change as the site is repaired. Null
    // means either that no row has this id or that its row offers no fix.
    const auto fixButton = [&](const char *id) -> QPushButton * {
        for (EnvironmentRow *row : popover->findChildren<EnvironmentRow *>())
            if (row->item().id == QLatin1String(id))
                return row->fixButton();
        return nullptr;
    };
    EnvironmentCheck *check = model.preview()->environment();
    // The site rows are part of the condition because before the first run nothing is running or
    // being fixed either; without them the wait could end before the check had begun.
    const auto idle = [&] { return !check->isRunning() && !check->fixing() && !check->site().empty(); };
    ASSERT_TRUE(waitUntil(idle));
    QPushButton *install = fixButton("astro");
    ASSERT_TRUE(install);
    EXPECT_EQ(install->text(), "Installieren");
    EXPECT_EQ(fixButton("schemas"), nullptr) << "no sync before the packages are there";
    install->click();
    // Waits for the fix to begin first. Right after the click the idle condition may still hold
    // from before, and the next wait would end with nothing installed.
    ASSERT_TRUE(waitUntil([&] { return check->fixing().has_value(); }));
    ASSERT_TRUE(waitUntil(idle, std::chrono::seconds(400)));
    EXPECT_EQ(check->log().value(0), "$ npm ci") << check->log().join("\n").toStdString();
    EXPECT_FALSE(model.root()) << "the install alone opens nothing";

    QPushButton *sync = fixButton("schemas");
    ASSERT_TRUE(sync) << check->log().join("\n").toStdString();
    EXPECT_EQ(sync->text(), "astro sync");
    sync->click();
    // The test does not open the site again: once the sync has written the schemas, the root has
    // to be set without a further call.
    ASSERT_TRUE(waitUntil([&] { return model.root() == site && !model.siteOpening()->info(); }, std::chrono::seconds(120)))
        << check->log().join("\n").toStdString();
    EXPECT_FALSE(model.errorMessage());
    EXPECT_FALSE(model.preview()->unpreparedSite());
    EXPECT_FALSE(model.entries().empty());
    // Still the one request of the refusal, so the second opening raised no dialog.
    EXPECT_EQ(dialogs.requests.size(), 1);
    window->close();
    window.reset();
    MainWindow::setDidAutoOpen(false);
    QSettings().remove("npm.registryBase");
}

} // namespace

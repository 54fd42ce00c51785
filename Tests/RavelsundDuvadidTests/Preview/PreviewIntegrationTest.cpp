#include "Model/SiteModel.h"
#include "Model/SidebarItem.h"
#include "Model/DuvadidServer.h"
#include "Preview/SiteDuvadidPane.h"
#include "Preview/StandInTools.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include "Foundation/DetachedTask.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <csignal>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Kind = DuvadidServer::State::Kind;

namespace {

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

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
    const QString site = blogCopy(folder, true, true);
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->model().launch(window->model().open(site));
    ASSERT_TRUE(waitUntil([&] { return window->model().root() && !window->model().opening(); }));

    QAction *toggle = window->findChild<QAction *>("previewToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isEnabled());
    toggle->trigger();
    SiteDuvadidPane *pane = window->content()->duvadidPane();
    ASSERT_NE(pane, nullptr);
    QString finished;
    QObject::connect(pane->webView(), &QWebEngineView::loadFinished, pane, [&](bool ok) {
        if (ok)
            finished = pane->webView()->url().path();
    });
    DuvadidServer *server = window->model().duvadid();
    ASSERT_TRUE(waitUntil([&] { return server->state().kind == Kind::running || server->state().kind == Kind::failed; },
                          std::chrono::seconds(120)));
    ASSERT_EQ(server->state().kind, Kind::running) << server->log().join("\n").toStdString();
    const qint64 pid = server->serverProcessId();
    EXPECT_TRUE(processAlive(pid));
    ASSERT_TRUE(waitUntil([&] { return finished == "/"; }, std::chrono::seconds(120)));
    EXPECT_EQ(pane->addressText(), "/");

    // Selecting an entry loads its address.
    window->model().setSidebarSelection(SidebarItem::collection("blog"));
    window->model().setSelectedEntry(QStringLiteral("src/content/blog/hallo-welt.md"));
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

TEST(PreviewIntegration, RealNpmCiAfterConsent)
{
    QTemporaryDir folder;
    const QString site = blogCopy(folder, false, false);
    DuvadidServer server;
    QStringList asked;
    server.setInstallConsent([&](QString command) -> QCoro::Task<bool> {
        asked << command;
        co_return true;
    });
    runDetached(server.start(site), {});
    ASSERT_TRUE(waitUntil([&] { return server.state().kind == Kind::running || server.state().kind == Kind::failed; },
                          std::chrono::seconds(400)));
    EXPECT_EQ(server.state().kind, Kind::running) << server.log().join("\n").toStdString();
    EXPECT_EQ(asked, QStringList{"npm ci"});
    EXPECT_TRUE(QFileInfo::exists(site + "/node_modules/.bin/astro"));
    server.shutdown();
}

} // namespace

#include "App/RavelsundDuvadidApp.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Opening/SiteOpening.h"
#include "Git/GitNetworkStream.h"
#include "Sync/SiteRepository.h"
#include "Window/MainWindow.h"
#include "Model/Git/GitWorkspace.h"

#include "Support/GitSiteFixture.h"
#include "Support/RunUntil.h"
#include "Support/SilentServer.h"

#include <QFile>
#include <QPointer>

#include <chrono>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A Git site whose server accepts the connection and then never answers a
// byte (a server that hangs). The time limit of the transfers is short here
// so that the tests take seconds; the application's is thirty.
class SilentGitServerIntegration : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        MainWindow::setDidAutoOpen(true);
        m_saved = GitNetworkStream::limits();
        makeGitSite();
        helperKnowsAnna();
    }

    void TearDown() override
    {
        GitNetworkStream::setLimits(m_saved);
        GitSiteFixture::TearDown();
    }

    // Waits, with the event loop running, until the silent server has a
    // connection.
    static bool reached(const SilentServer &server) { return runUntil([&] { return server.connected(0); }, 30000); }

    GitNetworkStream::Limits m_saved;
};

} // namespace

// The opening, a synchronisation and a publication each end once the
// server stayed silent for the limit, and say so in German.
TEST_F(SilentGitServerIntegration, OpeningSynchronisingAndPublishingEndWithTheTimeOutText)
{
    GitNetworkStream::setLimits({5s, 1, 1s});
    SilentServer silent;
    git(m_site, {"remote", "set-url", "origin", silent.url("site.git")});

    auto start = Clock::now();
    openGitSite();
    EXPECT_LT(Clock::now() - start, 15s);
    ASSERT_EQ(m_model->mode(), SiteMode::Git);
    ASSERT_TRUE(m_model->git()->site());
    // The site opens on this computer's state, as with a server that is down.
    EXPECT_TRUE(m_model->status().startsWith(
        "Server nicht erreichbar – du arbeitest mit dem Stand auf diesem Computer. Hochgeladen wird später."))
        << m_model->status().toStdString();
    ASSERT_TRUE(m_model->git()->site()->openFetchError());
    EXPECT_TRUE(m_model->git()->site()->openFetchError()->message().endsWith(": Server antwortet nicht"))
        << m_model->git()->site()->openFetchError()->message().toStdString();

    const QString timeOut = "Der Server antwortet nicht (Zeitüberschreitung). Bitte später noch einmal versuchen.";
    start = Clock::now();
    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_LT(Clock::now() - start, 15s);
    ASSERT_TRUE(m_model->errorMessage());
    EXPECT_TRUE(m_model->errorMessage()->startsWith(timeOut)) << m_model->errorMessage()->toStdString();
    EXPECT_TRUE(m_model->errorMessage()->endsWith(": Server antwortet nicht")) << m_model->errorMessage()->toStdString();
    EXPECT_FALSE(m_model->isBusy());

    m_model->setErrorMessage(std::nullopt);
    start = Clock::now();
    awaitTask(m_model->git()->publish(false));
    EXPECT_LT(Clock::now() - start, 15s);
    ASSERT_TRUE(m_model->errorMessage());
    EXPECT_TRUE(m_model->errorMessage()->startsWith(timeOut)) << m_model->errorMessage()->toStdString();
    EXPECT_FALSE(m_model->isBusy());
}

// While a transfer waits for the silent server (whose limit is far away),
// closing the window, quitting or "Abbrechen" ends it at once: the window is
// gone, its work has ended and its model with the site's Git thread is
// released within two seconds.
TEST_F(SilentGitServerIntegration, ClosingTheWindowEndsAWaitingTransferAtOnce)
{
    GitNetworkStream::setLimits({60s, 1, 60s});
    enum class Work { opening, synchronisation, publication };
    enum class How { closeWindow, quit, cancel };
    struct Case
    {
        const char *name;
        Work work;
        How how;
    } cases[] = {
        {"opening, window closed", Work::opening, How::closeWindow},
        {"opening, Abbrechen", Work::opening, How::cancel},
        {"synchronisation, window closed", Work::synchronisation, How::closeWindow},
        {"publication, window closed", Work::publication, How::closeWindow},
        {"synchronisation, application ends", Work::synchronisation, How::quit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SilentServer silent;
        git(m_site, {"remote", "set-url", "origin", c.work == Work::opening ? silent.url("site.git") : m_url});
        QPointer<MainWindow> window = new MainWindow;
        window->show();
        std::shared_ptr<SiteModel> model = window->sharedModel();
        model->git()->setSyncDelays({1h, 1h});
        if (c.work == Work::opening) {
            model->siteOpening()->launch(model->siteOpening()->open(m_site));
        } else {
            // Opened while the server answers; then it hangs.
            awaitTask(model->siteOpening()->open(m_site));
            ASSERT_EQ(model->mode(), SiteMode::Git);
            ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
            // The first synchronisation after the opening has ended.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !model->git()->draftSyncTask()->isActive() && !model->isBusy(); }, 20000));
            awaitTask(model->git()->site()->setOrigin(silent.url("site.git")));
            model->git()->launch(c.work == Work::synchronisation ? model->git()->syncDraft(false)
                                                                  : model->git()->publish(false));
        }
        ASSERT_TRUE(reached(silent));

        if (c.how == How::cancel) {
            const auto start = Clock::now();
            model->siteOpening()->cancelOpening();
            EXPECT_TRUE(runUntil([&] { return !model->siteOpening()->info(); }, 2000));
            EXPECT_LT(Clock::now() - start, 2s);
            EXPECT_EQ(model->status(), "Öffnen abgebrochen.");
            EXPECT_FALSE(model->errorMessage());
            EXPECT_FALSE(model->root());
            delete window.data();
            model.reset();
            EXPECT_TRUE(runUntil([&] { return SiteModel::runningTasks() == 0; }, 2000));
            continue;
        }
        const std::weak_ptr<SiteModel> released = model;
        model.reset();
        const auto start = Clock::now();
        if (c.how == How::closeWindow) {
            window->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 1000));
        } else {
            RavelsundDuvadidApp::finishWork(2s);
            delete window.data();
        }
        EXPECT_TRUE(runUntil([&] { return SiteModel::runningTasks() == 0 && released.expired(); }, 2000))
            << SiteModel::runningTasks() << " tasks still run";
        EXPECT_LT(Clock::now() - start, 2s);
    }
}

// With an edit not yet saved, closing the window or quitting while a
// synchronisation waits for the silent server ends the transfer at once as
// well: the edit is saved and committed and the window gone within the same
// two seconds, and meanwhile the window says what it waits for.
TEST_F(SilentGitServerIntegration, ClosingWithAnUnsavedEditEndsAWaitingTransferAtOnce)
{
    GitNetworkStream::setLimits({60s, 1, 60s});
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "application ends" : "window closed");
        git(m_site, {"remote", "set-url", "origin", m_url});
        SilentServer silent;
        RavelsundDuvadidApp app;
        QPointer<MainWindow> window = app.newMainWindow();
        std::shared_ptr<SiteModel> model = window->sharedModel();
        model->git()->setSyncDelays({1h, 1h});
        awaitTask(model->siteOpening()->open(m_site));
        ASSERT_EQ(model->mode(), SiteMode::Git);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !model->git()->draftSyncTask()->isActive() && !model->isBusy(); }, 20000));
        const QString entry = "src/content/blog/ueber-uns.md";
        model->changeSelection([&] { model->setSidebarSelection(SidebarItem::collection("blog")); });
        model->changeSelection([&] { model->setSelectedEntry(entry); });
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !model->draft().empty() && !model->entryLoading()->visible(); }, 10000));
        awaitTask(model->git()->site()->setOrigin(silent.url("site.git")));
        model->git()->launch(model->git()->syncDraft(false));
        ASSERT_TRUE(reached(silent));
        const QString added = quit ? "\nBeim Beenden.\n" : "\nBeim Schließen.\n";
        model->setBody(model->body() + added);
        ASSERT_TRUE(model->hasChanges());

        const std::weak_ptr<SiteModel> released = model;
        const auto start = Clock::now();
        if (quit) {
            model.reset();
            awaitTask(app.requestQuit());
        } else {
            window->close();
            EXPECT_EQ(model->status(), "Wird gesichert, dann geschlossen …");
            model.reset();
        }
        EXPECT_TRUE(
            runUntil([&] { return window.isNull() && SiteModel::runningTasks() == 0 && released.expired(); }, 2000))
            << SiteModel::runningTasks() << " tasks still run";
        EXPECT_LT(Clock::now() - start, 2s);
        QFile saved(m_site + "/" + entry);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains(added.trimmed().toUtf8()));
        EXPECT_EQ(git(m_site, {"status", "--porcelain"}), "");
    }
}

// Each part of the window's model counts the work launched through it, from
// its start to its end, and nothing of another part's: a media import and
// the synchronisation it leads to in the background, and a synchronisation
// held by a server that never answers, on a copy of the media fixture as a
// Git site on the loopback server.
#include "Model/Git/GitWorkspace.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteTrash.h"
#include "Support/GitSiteFixture.h"
#include "Support/MediaFiles.h"
#include "Support/RunUntil.h"
#include "Support/SilentServer.h"
#include "Sync/SiteRepository.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>

using namespace Ravelsund;
using namespace std::chrono_literals;
using Testing::awaitTask;
using Testing::runUntil;

namespace {

const QString reise = "src/content/blog/reise/index.md";

// What a view launches: the import, its references put aside.
QCoro::Task<> import(SiteModel &model, QStringList files)
{
    QCoro::Task<QStringList> importing = model.media()->importMedia(std::move(files));
    co_await std::move(importing);
}

class SitePartLaunchIntegration : public Testing::GitSiteFixture
{
};

TEST_F(SitePartLaunchIntegration, EachPartCountsItsOwnWorkToItsEnd)
{
    makeGitSite("medien");
    helperKnowsAnna();
    // No synchronisation of its own in the background during the test.
    openGitSite({1h, 1h});
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(runUntil([&] { return m_model->git()->runningTasks() == 0; }, 20000));
    m_model->setSidebarSelection(SidebarItem::collection("blog"));
    select(reise);

    // The import copies on a pool job and commits the copy in the
    // background, all of it the media's work.
    QTemporaryDir outside;
    const QString photo = outside.filePath("Foto.png");
    ASSERT_TRUE(Testing::writeFile(photo, Testing::encoded(Testing::picture(40, 30), "png")));
    m_model->media()->launch(import(*m_model, {photo}));
    EXPECT_EQ(m_model->media()->runningTasks(), 1);
    int gitCounted = 0;
    EXPECT_TRUE(runUntil(
        [&] {
            gitCounted = std::max(gitCounted, m_model->git()->runningTasks());
            return m_model->media()->runningTasks() == 0;
        },
        20000));
    EXPECT_EQ(gitCounted, 0);
    EXPECT_TRUE(QFileInfo::exists(m_site + "/src/content/blog/reise/foto.png"));
    EXPECT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();

    // A synchronisation with a server that takes the connection and never
    // answers: counted by the Git side for as long as it waits.
    Testing::SilentServer silent;
    awaitTask(m_model->git()->site()->setOrigin(silent.url("site.git")));
    m_model->git()->launch(m_model->git()->syncDraft(false));
    ASSERT_TRUE(runUntil([&] { return silent.connected(0); }, 30000));
    EXPECT_EQ(m_model->git()->runningTasks(), 1);
    EXPECT_EQ(m_model->media()->runningTasks(), 0);
    EXPECT_EQ(m_model->trash()->runningTasks(), 0);
    EXPECT_GE(SiteModel::runningTasks(), 1) << "the application's count covers it too";

    // The window closes: the synchronisation stops, and its count with it.
    m_model->stopWork();
    EXPECT_TRUE(runUntil([&] { return m_model->git()->runningTasks() == 0; }, 5000))
        << m_model->git()->runningTasks() << " still running";
}

} // namespace

/*
 * Generates one large site for the whole suite and checks that reloading it and saving one of its
 * entries let the event loop tick in the meantime. The site is built once and shared through
 * static members, while each test gets a settings folder of its own. The test opens the site, lets
 * launched tasks finish and then starts watching, so that leftover work of the opening does not
 * count. The largest slices are printed and not asserted.
 */
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/AwaitTask.h"
#include "Support/EventLoopWatch.h"
#include "Support/GeneratedSite.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace std::chrono_literals;
using Ravelsund::Testing::awaitTask;
using Ravelsund::Testing::EventLoopWatch;

namespace {

// A large site: 5,000 entries in 50 folders and 5,000 files in public/.
class SiteModelResponsivenessIntegration : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        site = GeneratedSite::create(folder->filePath("gross"), {"src/pages/blog/[...slug].astro"}, 5000, [](int i) {
            // The day is 1 + i % 28, padded to two digits, so it stays within 01 to 28: i = 27
            // gives 28 and i = 28 gives 01 again. 7 and 5000 share no factor, so two entries link
            // to the same number only if their own numbers differ by a multiple of 5000; i = 1000
            // links to 2000.
            return QStringLiteral("---\ntitle: Beitrag %1\ndescription: Kurz gesagt.\ndate: 2024-03-%2T08:15:00Z\n"
                                  "tags: [verein]\ndraft: false\nauthor: anna\ncategory: news\n---\n\n"
                                  "Ein Absatz mit einem [Link](/blog/ordner-1/beitrag-%3/).\n")
                .arg(i)
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg((i * 7) % 5000);
        });
        GeneratedSite::addPublicFiles(site, 5000);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the generated site from the disk.
        delete folder;
        folder = nullptr;
    }
    void SetUp() override
    {
        // The path has to be set before a QSettings object is made, so that clear() empties the
        // temporary settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings().clear();
    }
    // Runs before the members are destroyed, so tasks get up to ten seconds to end while
    // m_settings still exists.
    void TearDown() override { SiteModel::finishRunningTasks(10s); }

    static QTemporaryDir *folder;
    static QString site;
    QTemporaryDir m_settings;
};

QTemporaryDir *SiteModelResponsivenessIntegration::folder = nullptr;
QString SiteModelResponsivenessIntegration::site;

} // namespace

// Reading the whole site again, and saving an entry of it, leave the event
// loop turning: the walks, the route map and the back-links are made on the
// pool's threads. How long its slices grow is measured by
// SiteModelStallBenchmark.
TEST_F(SiteModelResponsivenessIntegration, ReloadAndSaveKeepTheEventLoopTurning)
{
    auto model = SiteModel::create();
    awaitTask(model->siteOpening()->open(site));
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    ASSERT_EQ(model->entries().at("blog").size(), 5000u);
    SiteModel::finishRunningTasks(10s);

    EventLoopWatch watch;
    awaitTask(model->reloadEntries());
    const auto reload = watch.largestSlice();
    EXPECT_GT(watch.ticks(), 1);
    ASSERT_EQ(model->entries().at("blog").size(), 5000u);
    EXPECT_FALSE(model->backlinks().empty());

    const QString id = model->entries().at("blog").front().relativePath;
    model->setSelectedEntry(id);
    // The draft arrives some time after the selection, so the loop has to turn until it is there;
    // only then is there something to edit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000));
    SiteModel::finishRunningTasks(10s);
    JSONValue::Object draft = model->draft();
    draft["title"] = JSONValue(QStringLiteral("Ein neuer Titel"));
    model->setDraft(draft);
    // Starts the measurement anew, so that the slices of the reload and of loading the entry do
    // not count for the save.
    watch.restart();
    awaitTask(model->save());
    const auto save = watch.largestSlice();
    // Changes can remain without an error message, hence the fallback to an empty text.
    ASSERT_FALSE(model->hasChanges()) << model->errorMessage().value_or(QString()).toStdString();
    EXPECT_GT(watch.ticks(), 1);
    std::cout << "[ stalls ] reload " << reload.count() << " ms, save " << save.count() << " ms\n";
}

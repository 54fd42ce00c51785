// The window's Git road on a Git copy of a generated site of 5,000 entries,
// its server on the loopback Git server of the tests.
//
// SaveCommitRefresh: one field changed and saved, from save() to the file
// written, committed on the draft and the lists and the draft summary
// current again (no synchronisation runs meanwhile).
// SaveAndSyncRounds: 200 rounds of a save followed by the quiet background
// synchronisation that uploads it; residentMB* are the process's resident
// memory after 20 rounds of warm-up and after the last round, heapMB* the
// bytes the allocator hands out at the same moments (what grows there is
// held, what grows only in the resident memory is the allocator's spare).

#include "BenchmarkSites.h"
#include "EventLoopWatch.h"
#include "LoopbackGitSite.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProcessStatus.h"
#include "RunUntil.h"
#include "Support/TemporaryGitHome.h"

#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <git2.h>
#include <malloc.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

constexpr int entryCount = 5000;

struct GitSite
{
    QTemporaryDir folder;
    QString site = BenchmarkSites::generatedBlog(folder.filePath(QStringLiteral("gross")), entryCount);
    LoopbackGitSite git{site, folder.filePath(QStringLiteral("srv")), QStringLiteral("site.git")};
};

// The generated site committed on "main" of a bare repository behind the
// loopback server (anna/tok for pushes), and a working copy with it as origin.
GitSite &gitSite()
{
    static GitSite git;
    return git;
}

// What the allocator hands out, in KiB.
qint64 heapKB()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

// What libgit2 holds in its object caches.
qint64 gitCacheKB()
{
    ssize_t current = 0;
    ssize_t allowed = 0;
    git_libgit2_opts(GIT_OPT_GET_CACHED_MEMORY, &current, &allowed);
    return qint64(current / 1024);
}

std::shared_ptr<SiteModel> openedModel(benchmark::State &state, GitWorkspace::SyncDelays delays)
{
    GitSite &git = gitSite();
    auto model = SiteModel::create();
    model->git()->setSyncDelays(delays);
    QCoro::waitFor(model->siteOpening()->open(git.site));
    if (model->mode() != SiteMode::Git || model->errorMessage()) {
        state.SkipWithError("the site did not open as a Git copy");
        return model;
    }
    QTest::qWaitFor([&] { return !model->git()->draftSyncTask()->isActive() && !model->isBusy(); }, 60000);
    const QString id = model->entries().at(QStringLiteral("blog")).front().relativePath;
    model->setSelectedEntry(id);
    if (!QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000))
        state.SkipWithError("the entry did not load");
    QTest::qWait(300);
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    return model;
}

// Opening the Git copy in a new model, until its first refresh of the Git
// state has ended: the largest slice of the GUI thread meanwhile.
void OpenLargestSlice(benchmark::State &state)
{
    GitSite &git = gitSite();
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper(QStringLiteral("helper"), QStringLiteral("username=anna\\npassword=tok\\n"))});
    std::chrono::milliseconds largest{0};
    resetPeak();
    for (auto _ : state) {
        auto model = SiteModel::create();
        model->git()->setSyncDelays({std::chrono::hours(1), std::chrono::hours(1)});
        EventLoopWatch watch;
        QCoro::waitFor(model->siteOpening()->open(git.site));
        Testing::runUntil([&] { return !model->isBusy(); }, 60000);
        largest = std::max(largest, watch.largestSlice());
        if (model->mode() != SiteMode::Git)
            state.SkipWithError(model->errorMessage().value_or(model->status()).toUtf8().constData());
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
    }
    state.counters["largestSliceMs"] = double(largest.count());
    state.counters["peakMB"] = double(peakKiB()) / 1024.0;
}
BENCHMARK(OpenLargestSlice)->Unit(benchmark::kMillisecond)->Iterations(3);

void saveTitle(SiteModel &model, int n)
{
    JSONValue::Object draft = model.draft();
    draft[QStringLiteral("title")] = JSONValue(QStringLiteral("Neuer Titel %1").arg(n));
    model.setDraft(draft);
    QCoro::waitFor(model.save());
}

void SaveCommitRefresh(benchmark::State &state)
{
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper(QStringLiteral("helper"), QStringLiteral("username=anna\\npassword=tok\\n"))});
    auto model = openedModel(state, {std::chrono::hours(1), std::chrono::hours(1)});
    int n = 0;
    for (auto _ : state) {
        saveTitle(*model, n++);
        if (model->hasChanges() || model->errorMessage() || model->git()->gitInfo().isEmpty())
            state.SkipWithError("the save failed");
    }
    model->git()->draftSyncTask()->stop();
    state.counters["entries"] = entryCount;
}
BENCHMARK(SaveCommitRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);

void SaveAndSyncRounds(benchmark::State &state)
{
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper(QStringLiteral("helper"), QStringLiteral("username=anna\\npassword=tok\\n"))});
    auto model = openedModel(state, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    const auto round = [&](int n) {
        saveTitle(*model, n);
        QTest::qWaitFor([&] { return !model->git()->draftSyncTask()->isActive() && !model->isBusy(); }, 60000);
        return model->status() == QStringLiteral("Im Entwurf gesichert und hochgeladen (noch nicht veröffentlicht)");
    };
    qint64 warm = 0;
    qint64 warmHeap = 0;
    qint64 warmCache = 0;
    qint64 warmFile = 0;
    int uploaded = 0;
    for (auto _ : state) {
        for (int n = 0; n < 200; ++n) {
            uploaded += round(n);
            if (n == 19) {
                warm = residentKiB();
                warmHeap = heapKB();
                warmCache = gitCacheKB();
                warmFile = statusKiB("RssFile");
            }
        }
    }
    const qint64 end = residentKiB();
    const qint64 endHeap = heapKB();
    const qint64 endCache = gitCacheKB();
    const qint64 endFile = statusKiB("RssFile");
    state.counters["rounds"] = 200;
    state.counters["uploaded"] = uploaded;
    state.counters["residentMBAfterWarmUp"] = double(warm) / 1024.0;
    state.counters["residentMBAtEnd"] = double(end) / 1024.0;
    state.counters["growthMB"] = double(end - warm) / 1024.0;
    state.counters["heapMBAfterWarmUp"] = double(warmHeap) / 1024.0;
    state.counters["heapMBAtEnd"] = double(endHeap) / 1024.0;
    state.counters["gitCacheMBAfterWarmUp"] = double(warmCache) / 1024.0;
    state.counters["gitCacheMBAtEnd"] = double(endCache) / 1024.0;
    state.counters["fileMappedMBAfterWarmUp"] = double(warmFile) / 1024.0;
    state.counters["fileMappedMBAtEnd"] = double(endFile) / 1024.0;
}
BENCHMARK(SaveAndSyncRounds)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// One click on "Veröffentlichen" for a generated site of 5,000 entries whose
// server is the loopback Git server of the tests: 20 entries changed on
// disk, then SiteModel::publish from the commit to the refreshed lists and
// the menu check (check before publishing included, build watch without a
// host). longestGapMs: the largest gap between two turns of the GUI
// thread's event loop while the publication ran (a 2 ms timer measures it).

#include "BenchmarkSites.h"
#include "LoopbackGitSite.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/GitTestTools.h"
#include "Support/TemporaryGitHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

constexpr int entryCount = 5000;
constexpr int changedPerRound = 20;

void PublishTwentyEntries(benchmark::State &state)
{
    QTemporaryDir folder;
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper(QStringLiteral("helper"), QStringLiteral("username=anna\\npassword=tok\\n"))});
    const QString site = BenchmarkSites::generatedBlog(folder.filePath(QStringLiteral("gross")), entryCount);
    const LoopbackGitSite served(site, folder.filePath(QStringLiteral("srv")), QStringLiteral("site.git"));
    const QString repository = served.repositoryPath();
    if (!served.isMade()) {
        state.SkipWithError("the Git site could not be made");
        return;
    }

    auto model = SiteModel::create();
    model->git()->setSyncDelays({std::chrono::hours(1), std::chrono::hours(1)});
    QCoro::waitFor(model->siteOpening()->open(site));
    if (model->mode() != SiteMode::Git || model->errorMessage()) {
        state.SkipWithError("the site did not open as a Git copy");
        return;
    }
    QTest::qWaitFor([&] { return !model->isBusy(); }, 60000);
    model->git()->draftSyncTask()->stop();
    const std::vector<EntryRef> entries = model->entries().at(QStringLiteral("blog"));

    qint64 longestGap = 0;
    int round = 0;
    bool allPublished = true;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < changedPerRound; ++i) {
            const EntryRef &entry = entries.at(size_t((round * changedPerRound + i) % entries.size()));
            QFile file(site + u'/' + entry.relativePath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(BenchmarkSites::blogEntry(i, round).toUtf8());
        }
        const QString liveBefore = git(repository, {"rev-parse", "main"});
        QElapsedTimer sinceLastTurn;
        QTimer probe;
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceLastTurn.restart());
        });
        state.ResumeTiming();
        sinceLastTurn.start();
        probe.start();
        QCoro::waitFor(model->git()->publish(false));
        probe.stop();
        state.PauseTiming();
        allPublished = allPublished && model->status() == QStringLiteral("Veröffentlicht") &&
                       git(repository, {"rev-parse", "main"}) != liveBefore;
        model->git()->draftSyncTask()->stop();
        ++round;
        state.ResumeTiming();
    }
    if (!allPublished)
        state.SkipWithError(("a publication did not go live: " + model->status()).toStdString().c_str());
    state.counters["entries"] = entryCount;
    state.counters["changed"] = changedPerRound;
    state.counters["longestGapMs"] = double(longestGap);
}
BENCHMARK(PublishTwentyEntries)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

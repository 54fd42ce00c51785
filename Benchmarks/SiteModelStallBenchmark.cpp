// The largest slice the GUI thread spends without returning to its event
// loop while the window's model reloads a large site, saves an entry of it
// and selects another entry: 5,000 entries in 50 folders and 5,000 files in
// public/. "largestSliceMs" is the worst slice over all runs (time spent
// waiting for a processor on a busy machine not counted); the goal is 50 ms.
// The time column is the operation's own.

#include "EventLoopWatch.h"
#include "RunUntil.h"
#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProcessStatus.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace Ravelsund;
using Ravelsund::Testing::EventLoopWatch;

namespace {

const QString &largeSite()
{
    static QTemporaryDir folder;
    static const QString site = [] {
        const QString root = GeneratedSite::create(
            folder.filePath(QStringLiteral("gross")), {"src/pages/blog/[...slug].astro"}, 5000, [](int i) {
                return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben\ndescription: Kurz gesagt.\n"
                                      "date: 2024-03-%2T08:15:00Z\ntags: [verein]\ndraft: false\nauthor: anna\n"
                                      "category: news\n---\n\nEin Absatz mit einem [Link](/blog/ordner-1/beitrag-%3/).\n")
                    .arg(i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg((i * 7) % 5000);
            });
        GeneratedSite::addPublicFiles(root, 5000);
        // Files read right after they were written are read again each time.
        QThread::sleep(3);
        return root;
    }();
    return site;
}

std::shared_ptr<SiteModel> openedModel()
{
    auto model = SiteModel::create();
    QCoro::waitFor(model->siteOpening()->open(largeSite()));
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    return model;
}

void report(benchmark::State &state, std::chrono::milliseconds largest)
{
    state.counters["largestSliceMs"] = double(largest.count());
}

// Opening the site in a new model: the lists are read on the pool, the GUI
// thread only takes the results.
void OpenLargestSlice(benchmark::State &state)
{
    largeSite();
    std::chrono::milliseconds largest{0};
    Ravelsund::Testing::resetPeak();
    for (auto _ : state) {
        auto model = SiteModel::create();
        EventLoopWatch watch;
        QCoro::waitFor(model->siteOpening()->open(largeSite()));
        largest = std::max(largest, watch.largestSlice());
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
    }
    report(state, largest);
    state.counters["peakMB"] = double(Ravelsund::Testing::peakKiB()) / 1024.0;
}
BENCHMARK(OpenLargestSlice)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReloadLargestSlice(benchmark::State &state)
{
    auto model = openedModel();
    std::chrono::milliseconds largest{0};
    for (auto _ : state) {
        EventLoopWatch watch;
        QCoro::waitFor(model->reloadEntries());
        largest = std::max(largest, watch.largestSlice());
    }
    report(state, largest);
}
BENCHMARK(ReloadLargestSlice)->Unit(benchmark::kMillisecond)->Iterations(3);

void SaveLargestSlice(benchmark::State &state)
{
    auto model = openedModel();
    model->setSelectedEntry(model->entries().at(QStringLiteral("blog")).front().relativePath);
    if (!QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000))
        state.SkipWithError("the entry did not load");
    std::chrono::milliseconds largest{0};
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
        JSONValue::Object draft = model->draft();
        draft[QStringLiteral("title")] = JSONValue(QStringLiteral("Neuer Titel %1").arg(n++));
        model->setDraft(draft);
        state.ResumeTiming();
        EventLoopWatch watch;
        QCoro::waitFor(model->save());
        largest = std::max(largest, watch.largestSlice());
        if (model->hasChanges() || model->errorMessage())
            state.SkipWithError("the save failed");
    }
    report(state, largest);
}
BENCHMARK(SaveLargestSlice)->Unit(benchmark::kMillisecond)->Iterations(3);

// Another entry selected, until its values are in the editor's draft.
void SelectionLargestSlice(benchmark::State &state)
{
    auto model = openedModel();
    const std::vector<EntryRef> &list = model->entries().at(QStringLiteral("blog"));
    std::chrono::milliseconds largest{0};
    size_t n = 0;
    for (auto _ : state) {
        const QString id = list[(n++ * 37 + 1) % list.size()].relativePath;
        const QString before = model->loadedText();
        EventLoopWatch watch;
        model->setSelectedEntry(id);
        if (!Testing::runUntil([&] { return model->loadedText() != before && !model->draft().empty(); }, 10000))
            state.SkipWithError("the entry did not load");
        largest = std::max(largest, watch.largestSlice());
    }
    report(state, largest);
}
BENCHMARK(SelectionLargestSlice)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

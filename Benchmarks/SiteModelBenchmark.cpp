// Opening a generated site of 5,000 entries through the window's model:
// from open() to the entry lists filled and the first entry loaded into the
// editor. "First" reads every entry in a new window (nothing kept from an
// earlier opening; the plain front matter of these entries needs no script,
// EntryReaderBenchmark measures both ways); "FirstOnOneCore" does the same with
// every thread of the process held to one processor (the single-core
// figure); "Again" opens the same unchanged site once more in the same
// window. peakMB is the process's high-water mark (VmHWM) over the
// benchmark's own runs: the mark is reset when each benchmark starts.
// "Again" reports also openedPeakMB, the mark after its first opening: what
// the openings again add is peakMB less that; the others report idleMB,
// the resident memory of the new window before its first opening. The
// openings' CPU column is the processor time of the whole process (every
// engine and pool thread), which a busy machine does not inflate the way it
// does the wall time; openMs is their mean wall time.
//
// Each opening of "First" is followed (off the clock) by the bare Node walk
// of the same site (NodeEntryWalk.mjs: every entry file read and its front
// matter parsed with js-yaml), run for several rounds in one Node process:
// nodeMs is the process's time to the end of its first round (Node's own
// start included), nodeFirstMs that first round alone, and nodeWalkMs the
// median of the other rounds: the walk itself, the floor an opening must
// reach. walkRatio is openMs over nodeWalkMs, nodeRatio openMs over nodeMs;
// nodePeakMB is Node's peak memory. Both run in the same minute, so a busy
// machine weighs on both alike.
//
// The site's size is an argument: `SiteModelBenchmark --entries=50000`
// opens 50,000 entries (default 5,000).

#include "BenchmarkApplication.h"
#include "EntryDocuments/EntryReader.h"
#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Lists/EntryListSearch.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Lists/SidebarItem.h"
#include "ProcessStatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <benchmark/benchmark.h>

#include <sched.h>

using namespace Ravelsund;

namespace {

// Set from the command line (--entries=N) before the benchmarks run.
int entryCount = 5000;

// A site like the blog fixture with entryCount articles in 50 folders: front
// matter of about 400 bytes and a body of about 1.5 KB each.
const QString &generatedSite()
{
    static QTemporaryDir folder;
    static const QString site = [] {
        QString body;
        while (body.size() < 1500)
            body += QStringLiteral("Ein Absatz mit **fettem** Text und einem [Link](/blog/beitrag-7/).\n\n");
        return GeneratedSite::create(
            folder.filePath(QStringLiteral("gross")), {"src/pages/blog/[...slug].astro"}, entryCount, [&](int i) {
                return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben\n"
                                      "description: Was im Verein los war, kurz zusammengefasst für alle Mitglieder.\n"
                                      "date: 2024-%2-%3T08:15:00Z\ntags: [verein, \"nummer %1\", bericht]\n"
                                      "draft: false\nauthor: anna\ncategory: news\nreadingTime: %4\n"
                                      "seo:\n  title: Beitrag %1\n  noindex: false\n"
                                      "links:\n  - label: Start\n    href: https://verein.example.org/\n---\n\n")
                           .arg(i)
                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 9)
                       + body;
            });
    }();
    // Files written less than two seconds before they are read are read again
    // on every opening (their time stamps could hide a change); a site that
    // is opened again has been lying there longer.
    static const bool settled = [] {
        QThread::sleep(3);
        return true;
    }();
    (void)settled;
    return site;
}

// Holds every thread of the process to the given processors (threads
// started later inherit their starter's set).
void pinProcess(const cpu_set_t &set)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(set), &set);
}

// The bare Node walks of the site in one process: the process's time to the
// end of its first walk, the first walk's own time, the median of the walks
// after it and the process's peak memory; nothing when Node or js-yaml is
// missing.
struct NodeWalk
{
    double ms = 0;
    double firstMs = 0;
    double medianMs = 0;
    double peakMB = 0;
};

// Walks in each Node process: the first and the four whose median counts.
constexpr int nodeRounds = 5;

std::optional<NodeWalk> walkWithNode(const QString &site)
{
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral(RAVELSUND_SOURCE_DIR "/Benchmarks/NodeEntryWalk.mjs"), site,
                QStringLiteral(RAVELSUND_FIXTURES_DIR "/Sites/blog"), QString::number(nodeRounds)});
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        return std::nullopt;
    const QJsonObject result = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    if (result.value(QStringLiteral("files")).toInt() != entryCount)
        return std::nullopt;
    return NodeWalk{result.value(QStringLiteral("ms")).toDouble(), result.value(QStringLiteral("firstRoundMs")).toDouble(),
                    result.value(QStringLiteral("medianRoundMs")).toDouble(),
                    result.value(QStringLiteral("peakMB")).toDouble()};
}

// One opening, timed from open() to the first entry's values in the editor;
// withNode runs the Node walk after each opening.
void openAndLoadFirst(benchmark::State &state, bool keepReadings, bool oneCore = false, bool withNode = false)
{
    const QString site = generatedSite();
    cpu_set_t all;
    sched_getaffinity(0, sizeof(all), &all);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    Testing::resetPeak();
    std::shared_ptr<SiteModel> model;
    double openedPeakMB = 0;
    if (keepReadings) {
        model = SiteModel::create();
        QCoro::waitFor(model->siteOpening()->open(site));
        openedPeakMB = double(Testing::peakKiB()) / 1024.0;
    }
    // The resident memory of a window that has opened nothing yet: the
    // libraries, the script engine and the pools, which every opening has.
    double idleMB = 0;
    double openMs = 0;
    double nodeMs = 0;
    double nodeFirstMs = 0;
    double nodeWalkMs = 0;
    double nodePeakMB = 0;
    int openings = 0;
    int walks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!keepReadings) {
            // The last window goes while the clock stands.
            model.reset();
            EntryReader::forgetAll();
            model = SiteModel::create();
            if (idleMB == 0)
                idleMB = double(Testing::residentKiB()) / 1024.0;
        }
        model->setSelectedEntry(std::nullopt);
        if (oneCore)
            pinProcess(one);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(model->siteOpening()->open(site));
        const std::vector<EntryRef> &list = model->entries().at(QStringLiteral("blog"));
        if (list.size() != size_t(entryCount))
            state.SkipWithError("not every entry was listed");
        model->setSelectedEntry(list.front().relativePath);
        if (!QTest::qWaitFor([&] { return !model->draft().empty(); }, 60000))
            state.SkipWithError("the first entry did not load");
        openMs += double(clock.nsecsElapsed()) / 1e6;
        ++openings;
        if (oneCore || withNode) {
            state.PauseTiming();
            if (oneCore)
                pinProcess(all);
            if (withNode) {
                if (const std::optional<NodeWalk> walk = walkWithNode(site)) {
                    nodeMs += walk->ms;
                    nodeFirstMs += walk->firstMs;
                    nodeWalkMs += walk->medianMs;
                    nodePeakMB = std::max(nodePeakMB, walk->peakMB);
                    ++walks;
                }
            }
            state.ResumeTiming();
        }
    }
    state.counters["entries"] = entryCount;
    state.counters["peakMB"] = double(Testing::peakKiB()) / 1024.0;
    if (keepReadings)
        state.counters["openedPeakMB"] = openedPeakMB;
    else
        state.counters["idleMB"] = idleMB;
    if (openings > 0)
        state.counters["openMs"] = openMs / openings;
    if (withNode) {
        if (walks == 0) {
            state.SkipWithError("the Node walk did not run (node, or js-yaml in the blog fixture's node_modules)");
            return;
        }
        state.counters["nodeMs"] = nodeMs / walks;
        state.counters["nodeFirstMs"] = nodeFirstMs / walks;
        state.counters["nodeWalkMs"] = nodeWalkMs / walks;
        state.counters["nodePeakMB"] = nodePeakMB;
        state.counters["nodeRatio"] = (openMs / openings) / (nodeMs / walks);
        state.counters["walkRatio"] = (openMs / openings) / (nodeWalkMs / walks);
    }
}

void OpenFirst(benchmark::State &state)
{
    openAndLoadFirst(state, false, false, true);
}
BENCHMARK(OpenFirst)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void OpenFirstOnOneCore(benchmark::State &state)
{
    openAndLoadFirst(state, false, true);
}
BENCHMARK(OpenFirstOnOneCore)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void OpenAgain(benchmark::State &state)
{
    openAndLoadFirst(state, true);
}
BENCHMARK(OpenAgain)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

// One field of one entry changed and saved, again and again: from save() to
// the file written and the lists current again. The work the opening leaves
// running ends first; the first save after opening is SaveFirstAfterOpening.
void SaveOneField(benchmark::State &state)
{
    const QString site = generatedSite();
    auto model = SiteModel::create();
    QCoro::waitFor(model->siteOpening()->open(site));
    const QString id = model->entries().at(QStringLiteral("blog")).front().relativePath;
    model->setSelectedEntry(id);
    if (!QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000))
        state.SkipWithError("the entry did not load");
    QTest::qWait(300); // the validation's pause
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    int n = 0;
    for (auto _ : state) {
        JSONValue::Object draft = model->draft();
        draft[QStringLiteral("title")] = JSONValue(QStringLiteral("Neuer Titel %1").arg(n++));
        model->setDraft(draft);
        QCoro::waitFor(model->save());
        if (model->hasChanges() || model->errorMessage())
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(SaveOneField)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first save in a new window, right after the site opened: the script's
// first field write is part of it.
void SaveFirstAfterOpening(benchmark::State &state)
{
    const QString site = generatedSite();
    int n = 0;
    // The model of the last round goes while the clock stands: closing a
    // window (its engine's thread ends) is no part of the save.
    std::shared_ptr<SiteModel> model;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        model = SiteModel::create();
        QCoro::waitFor(model->siteOpening()->open(site));
        model->setSelectedEntry(model->entries().at(QStringLiteral("blog")).front().relativePath);
        if (!QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000))
            state.SkipWithError("the entry did not load");
        JSONValue::Object draft = model->draft();
        draft[QStringLiteral("title")] = JSONValue(QStringLiteral("Erster Titel %1").arg(n++));
        model->setDraft(draft);
        // The editor types for a moment before saving: the work the opening
        // left for the script engine (preparing saves and validators) ends
        // meanwhile, as it does in the window.
        QTest::qWait(700);
        state.ResumeTiming();
        QCoro::waitFor(model->save());
        if (model->hasChanges() || model->errorMessage())
            state.SkipWithError("the save failed");
    }
    model.reset();
}
BENCHMARK(SaveFirstAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(3);

// The entry list filtered while the user types: one keystroke is the list
// of the selected folder and the search over the whole collection of 5,000
// entries for the text typed so far (the view computes both on each
// keystroke). Goal: 16 ms per keystroke.
void FilterPerKeystroke(benchmark::State &state)
{
    const QString site = generatedSite();
    auto model = SiteModel::create();
    QCoro::waitFor(model->siteOpening()->open(site));
    model->setSidebarSelection(SidebarItem::inFolder(QStringLiteral("blog"), QStringLiteral("ordner-7")));
    const QString typed = QStringLiteral("über vereinsleben 4");
    qsizetype length = 0;
    size_t listed = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        std::vector<EntryRef> visible = model->visibleEntries();
        listed = model->search()->listedEntries(typed.left(length), std::move(visible)).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["entries"] = entryCount;
}
BENCHMARK(FilterPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

// --entries=N sets the size of the generated site; the rest is Google
// Benchmark's.
const BenchmarkApplication application({.widgets = false, .argument = [](const QByteArray &argument) {
                                            if (!argument.startsWith("--entries="))
                                                return false;
                                            entryCount = std::max(1, argument.mid(10).toInt());
                                            return true;
                                        }});

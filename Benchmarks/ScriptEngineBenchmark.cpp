// The script engine.
// - ColdEngineStart: the start in a fresh process, as when the application
//   opens its first window: the program runs itself as a child, which makes
//   one engine and waits until it is ready (reading the 587 KB bundle,
//   creating the context, evaluating the script). The time is the child's
//   own measurement of that start; "process_ms" is the whole child's run
//   from spawn to exit, for comparison.
// - WarmEngineStart: the same start again in a process that has started
//   engines before (library initialised, bundle in the page cache), as for
//   a second window.
// - EngineConstructor: what the caller's thread pays: the constructor alone,
//   which hands the start to the engine's thread and returns.
// - SetFieldOn5KBEntry, ValidateOn5KBEntry: one field write and one
//   validation on an entry of about 5 KB, each a whole round trip from the
//   caller's event loop through the engine's thread.

#include "BenchmarkApplication.h"
#include "EntryDocuments/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Ravelsund;

namespace {

QString fixture(const char *name)
{
    QFile file(QStringLiteral(RAVELSUND_FIXTURES_DIR "/EntryDocuments/") + QString::fromUtf8(name));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// The fixture entry with a longer front matter and body: about 5 KB.
QString largeEntry()
{
    QString frontMatter = QStringLiteral("---\n# Beitrag\ntitle: 'Wir ziehen um!'   # kurz\n"
                                         "description: \"Alles zum neuen Büro\"\npubDate: 2024-03-01\n"
                                         "tags: [news, büro]\nseo:\n  title: Umzug\n  image: ./umzug.jpg\n"
                                         "links:\n");
    for (int i = 0; i < 20; ++i)
        frontMatter += QStringLiteral("  - url: /seite-%1/   # Link %1\n    label: \"Seite %1\"\n").arg(i);
    frontMatter += QStringLiteral("draft: false\n---\n");
    QString body;
    while (frontMatter.size() + body.size() < 5000)
        body += QStringLiteral("Ein Absatz mit **fettem** Text und einem [Link](/ueber-uns/).\n\n");
    return frontMatter + body;
}

ScriptEngine &engine()
{
    static ScriptEngine shared;
    return shared;
}

const char *coldStartChild = "--cold-start-child";
bool coldStart = false; // this run is the child

// In the child: one engine start, its time in nanoseconds on stdout.
int runColdStartChild()
{
    QElapsedTimer clock;
    clock.start();
    ScriptEngine engine;
    engine.waitUntilReady();
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed()));
    return 0;
}

void ColdEngineStart(benchmark::State &state)
{
    double processSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(coldStartChild)});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        processSeconds += double(clock.nsecsElapsed()) / 1e9;
        bool ok = false;
        const qint64 nanoseconds = child.readAllStandardOutput().trimmed().toLongLong(&ok);
        if (!ok) {
            state.SkipWithError("the child process printed no time");
            break;
        }
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    state.counters["process_ms"] = benchmark::Counter(processSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ColdEngineStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void WarmEngineStart(benchmark::State &state)
{
    ScriptEngine first; // the library and the bundle are warm from here on
    first.waitUntilReady();
    for (auto _ : state) {
        ScriptEngine started;
        started.waitUntilReady();
    }
}
BENCHMARK(WarmEngineStart)->Unit(benchmark::kMillisecond)->Iterations(10);

void EngineConstructor(benchmark::State &state)
{
    std::vector<std::unique_ptr<ScriptEngine>> engines;
    for (auto _ : state) {
        engines.push_back(std::make_unique<ScriptEngine>());
        state.PauseTiming();
        engines.back()->waitUntilReady();
        engines.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(EngineConstructor)->Unit(benchmark::kMicrosecond)->Iterations(20);

void SetFieldOn5KBEntry(benchmark::State &state)
{
    const QString entry = largeEntry();
    int n = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Titel %1").arg(n++);
        const FieldWrite write = QCoro::waitFor(engine().setField(QStringLiteral("title"), JSONValue(title), entry));
        benchmark::DoNotOptimize(write);
    }
    state.counters["bytes"] = double(entry.toUtf8().size());
}
BENCHMARK(SetFieldOn5KBEntry)->Unit(benchmark::kMillisecond);

void ValidateOn5KBEntry(benchmark::State &state)
{
    const QString entry = largeEntry();
    const JSONValue data = QCoro::waitFor(engine().data(entry));
    const JSONValue schema = JSONValue::parse(fixture("blog.schema.json").toUtf8());
    for (auto _ : state) {
        const ValidationResult result = QCoro::waitFor(engine().validate(data, schema));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(ValidateOn5KBEntry)->Unit(benchmark::kMillisecond);

} // namespace

// Started again as the child of the cold start, the program makes one engine
// and ends: in a plain application, so that the process's time is the
// engine's start and not a widget application's.
const BenchmarkApplication application({
    .widgets = false,
    .argument =
        [](const QByteArray &argument) {
            if (argument != coldStartChild)
                return false;
            coldStart = true;
            return true;
        },
    .start = []() -> std::optional<int> {
        if (coldStart)
            return runColdStartChild();
        return std::nullopt;
    },
});

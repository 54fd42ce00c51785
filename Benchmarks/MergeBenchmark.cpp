// File merges: an entry with 200 front-matter fields and a body of about
// 100 KB that both sides changed (different fields, different paragraphs),
// merged through the real script; and the structured merge of a data file
// with 5,000 entries.

#include "BenchmarkApplication.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Git/GitRepository.h"
#include "Merge/DataMerge.h"
#include "Sync/SiteSync.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

#include <sys/resource.h>

using namespace Ravelsund;

namespace {

// The processor time of the whole process (all threads, the script
// engine's included), in seconds.
double processCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The engine the benchmarks share, started once (its JIT warm across them)
// and destroyed before main returns: an engine destroyed in the exit
// handlers (a static) ends its thread after the libraries' own exit-time
// teardown, and the thread's cleanup then fails (a corrupted heap).
std::unique_ptr<ScriptEngine> sharedEngine;

ScriptEngine &engine()
{
    if (!sharedEngine)
        sharedEngine = std::make_unique<ScriptEngine>();
    return *sharedEngine;
}

struct EntryTexts
{
    QString base, server, local;
};

EntryTexts largeEntries()
{
    QStringList fields;
    for (int i = 0; i < 200; ++i)
        fields << QStringLiteral("feld%1: \"Wert %1\"").arg(i, 3, 10, QLatin1Char('0'));
    QStringList paragraphs;
    for (int i = 0; paragraphs.join(QStringLiteral("\n\n")).size() < 100000; ++i)
        paragraphs
            << QStringLiteral("Absatz %1 mit etwas Text, der eine Zeile füllt, und einem [Link](/seite-%1/).").arg(i);
    auto text = [](const QStringList &f, const QStringList &p) {
        return QStringLiteral("---\n") + f.join(u'\n') + QStringLiteral("\n---\n") + p.join(QStringLiteral("\n\n")) +
               u'\n';
    };
    QStringList serverFields = fields, localFields = fields, serverBody = paragraphs, localBody = paragraphs;
    for (int i = 0; i < 10; ++i) {
        serverFields[i] = QStringLiteral("feld%1: \"Server %1\"").arg(i, 3, 10, QLatin1Char('0'));
        localFields[100 + i] = QStringLiteral("feld%1: \"Lokal %1\"").arg(100 + i, 3, 10, QLatin1Char('0'));
    }
    serverBody[3] += QStringLiteral(" Vom Server ergänzt.");
    localBody[localBody.size() - 3] += QStringLiteral(" Lokal ergänzt.");
    return {text(fields, paragraphs), text(serverFields, serverBody), text(localFields, localBody)};
}

void BM_EntryMerge200FieldsAnd100KB(benchmark::State &state)
{
    QTemporaryDir dir;
    GitRepository repo = GitRepository::initialize(dir.path(), "main", false);
    SiteSync sync(repo, engine(), std::nullopt, {"B", "b@example.invalid"}, {}, {});
    const EntryTexts texts = largeEntries();
    const double cpuBefore = processCPUSeconds();
    for (auto _ : state) {
        const SiteSync::EntryOutcome outcome =
            sync.mergeEntry("src/content/blog/gross.md", texts.base, texts.server, texts.local, {});
        if (outcome.autoMerged.size() != 11 || !outcome.conflicts.empty())
            state.SkipWithError("unexpected merge outcome");
        benchmark::DoNotOptimize(outcome.text);
    }
    // Most of a merge runs on the script engine's thread, which the CPU
    // column (the calling thread's) leaves out.
    state.counters["processCPU_ms"] =
        benchmark::Counter((processCPUSeconds() - cpuBefore) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EntryMerge200FieldsAnd100KB)->Unit(benchmark::kMillisecond);

void BM_ScriptCallOnLargeEntry(benchmark::State &state)
{
    ScriptEngine &engine = ::engine();
    const EntryTexts texts = largeEntries();
    const char *names[] = {"data", "body", "setField", "setBody", "echo", "readEntries", "writeEntry"};
    const QString name = QString::fromLatin1(names[state.range(0)]);
    JSONValue::Array tenFields;
    for (int i = 100; i < 110; ++i)
        tenFields.emplace_back(JSONValue::Array{QStringLiteral("feld%1").arg(i), QStringLiteral("Lokal %1").arg(i), false});
    const double cpuBefore = processCPUSeconds();
    for (auto _ : state) {
        if (name == "readEntries") {
            JSONValue::Array files;
            for (const QString *text : {&texts.base, &texts.server, &texts.local})
                files.emplace_back(JSONValue::Array{*text, QString()});
            engine.callBlocking(name, {JSONValue(std::move(files))});
        } else if (name == "writeEntry")
            engine.callBlocking(name, {texts.server, tenFields, texts.local.mid(texts.local.indexOf("\n---\n") + 5)});
        else if (name == "setField")
            engine.callBlocking(name, {texts.base, "feld150", "x", false});
        else if (name == "setBody")
            engine.callBlocking(name, {texts.base, "kurz\n"});
        else if (name == "echo")
            engine.callBlocking("setBody", {"---\na: 1\n---\n", texts.base});
        else
            engine.callBlocking(name, {texts.base});
    }
    state.counters["processCPU_ms"] =
        benchmark::Counter((processCPUSeconds() - cpuBefore) * 1000, benchmark::Counter::kAvgIterations);
    state.SetLabel(name.toStdString());
}
BENCHMARK(BM_ScriptCallOnLargeEntry)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_DataMergeOf5000Entries(benchmark::State &state)
{
    DataMerge::Pairs base;
    for (int i = 0; i < 5000; ++i) {
        base.emplace_back(QString::number(i),
                          JSONValue(JSONValue::Object{{"title", QStringLiteral("Eintrag %1").arg(i)},
                                                      {"n", i},
                                                      {"tags", JSONValue::Array{"a", "b"}}}));
    }
    DataMerge::Pairs server = base, local = base;
    for (int i = 0; i < 20; ++i) {
        (*server[size_t(i * 7)].second.objectValue())["n"] = -1;
        (*local[size_t(i * 11 + 3)].second.objectValue())["title"] = QStringLiteral("lokal");
    }
    for (auto _ : state) {
        DataMerge merge;
        benchmark::DoNotOptimize(merge.mergeKeyed(base, server, local, {}));
    }
}
BENCHMARK(BM_DataMergeOf5000Entries)->Unit(benchmark::kMillisecond);

} // namespace

const BenchmarkApplication application({.afterwards = [] { sharedEngine.reset(); }});

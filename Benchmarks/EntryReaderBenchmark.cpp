// Reading 5,000 entries of about 2 KB (front matter and body) as the entry
// lists read them, through the script and without it.
//   SingleCalls    one engine, data() and body() per entry: two calls each
//   Batched/1      front matter with a block scalar, which only the script
//                  reads: one engine, "readEntries" with 250 files per call
//   Batched/4      the same batches spread over four engines
//   WithoutScript  plain front matter, read with libyaml on the pool's threads
//   Kept           a second read of unchanged files (only a stat each)
//   Conversion     the JSON texts alone, without the script: what crossing
//                  the C API costs in writing the arguments and reading results

#include "EntryDocuments/EntryReader.h"
#include "EntryDocuments/ScriptEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int fileCount = 5000;

QString entryText(int i, bool scripted = false)
{
    QString body;
    while (body.size() < 1500)
        body += QStringLiteral("Ein Absatz mit **fettem** Text und einem [Link](/blog/beitrag-7/).\n\n");
    return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben\n"
                          "description: Was im Verein los war, kurz zusammengefasst für alle Mitglieder.\n"
                          "date: 2024-03-01T08:15:00Z\ntags: [verein, \"nummer %1\", bericht]\n"
                          "draft: false\nauthor: anna\nseo:\n  title: Beitrag %1\n  noindex: false\n%2---\n\n")
               .arg(i)
               .arg(scripted ? QStringLiteral("summary: |\n  Kurz gesagt.\n") : QString())
        + body;
}

std::vector<EntryReader::File> writeFiles(const QTemporaryDir &folder, bool scripted)
{
    std::vector<EntryReader::File> result;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QStringLiteral("beitrag-%1.md").arg(i);
        QFile file(folder.filePath(path));
        file.open(QIODevice::WriteOnly);
        file.write(entryText(i, scripted).toUtf8());
        result.push_back({path, folder.filePath(path)});
    }
    return result;
}

// Files with plain front matter.
const std::vector<EntryReader::File> &files()
{
    static QTemporaryDir folder;
    static const std::vector<EntryReader::File> list = writeFiles(folder, false);
    return list;
}

// Files whose front matter only the script reads.
const std::vector<EntryReader::File> &scriptedFiles()
{
    static QTemporaryDir folder;
    static const std::vector<EntryReader::File> list = writeFiles(folder, true);
    return list;
}

std::shared_ptr<ScriptEngine> sharedEngine()
{
    static auto engine = std::make_shared<ScriptEngine>();
    return engine;
}

void SingleCalls(benchmark::State &state)
{
    const auto engine = sharedEngine();
    std::vector<QString> texts;
    for (int i = 0; i < fileCount; ++i)
        texts.push_back(entryText(i));
    for (auto _ : state) {
        for (const QString &text : texts) {
            benchmark::DoNotOptimize(QCoro::waitFor(engine->data(text)));
            benchmark::DoNotOptimize(QCoro::waitFor(engine->body(text)));
        }
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(SingleCalls)->Unit(benchmark::kMillisecond)->Iterations(1);

void Batched(benchmark::State &state)
{
    EntryReader reader(sharedEngine(), int(state.range(0)));
    reader.warmUp(fileCount * 4);
    for (auto _ : state) {
        EntryReader::forgetAll();
        benchmark::DoNotOptimize(QCoro::waitFor(reader.read(scriptedFiles())));
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(Batched)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);

void WithoutScript(benchmark::State &state)
{
    EntryReader reader(sharedEngine(), 1);
    for (auto _ : state) {
        EntryReader::forgetAll();
        benchmark::DoNotOptimize(QCoro::waitFor(reader.read(files())));
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(WithoutScript)->Unit(benchmark::kMillisecond);

void Kept(benchmark::State &state)
{
    EntryReader reader(sharedEngine(), 1);
    QCoro::waitFor(reader.read(files()));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(reader.read(files())));
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(Kept)->Unit(benchmark::kMillisecond);

void Conversion(benchmark::State &state)
{
    JSONValue::Array arguments;
    JSONValue::Array results;
    for (int i = 0; i < fileCount; ++i) {
        JSONValue::Array pair;
        pair.emplace_back(entryText(i));
        pair.emplace_back(QString());
        arguments.emplace_back(std::move(pair));
        JSONValue::Object data;
        data.emplace(QStringLiteral("title"), JSONValue(QStringLiteral("x")));
        JSONValue::Object result;
        result.emplace(QStringLiteral("data"), JSONValue(std::move(data)));
        result.emplace(QStringLiteral("bodyLength"), JSONValue(1500));
        results.emplace_back(std::move(result));
    }
    const QByteArray resultText = JSONValue(results).toJson();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QString::fromUtf8(JSONValue(arguments).toJson()));
        benchmark::DoNotOptimize(JSONValue::parse(resultText));
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(Conversion)->Unit(benchmark::kMillisecond);

} // namespace

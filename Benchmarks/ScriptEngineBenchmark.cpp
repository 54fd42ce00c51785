// The script engine: its start, and one field write and one validation on an
// entry of about 5 KB, each a whole round trip from the caller's event loop
// through the engine's thread.

#include "EntryDocuments/ScriptEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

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

void EngineStart(benchmark::State &state)
{
    for (auto _ : state) {
        ScriptEngine started;
        started.waitUntilReady();
    }
}
BENCHMARK(EngineStart)->Unit(benchmark::kMillisecond);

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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

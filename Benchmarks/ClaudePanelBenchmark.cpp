// The assistant panel's transcript while an answer streams in: 2,000 text
// pieces arrive in a conversation of 500 rows, each shown (laid out,
// scrolled to, painted) before the next. Reports the time per piece, how
// many row texts were laid out to measure them, and the memory the
// transcript took.
#include "Assistant/AssistantBackend.h"
#include "Assistant/ClaudeSession.h"
#include "AssistantPanel/ClaudePanel.h"
#include "AssistantPanel/TranscriptDelegate.h"
#include "AssistantPanel/TranscriptModel.h"
#include "BenchmarkApplication.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/SiteModel.h"
#include "ProcessStatus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>


using namespace Ravelsund;

namespace {

struct Measured
{
    qint64 nanoseconds = 0;
    int deltas = 0;
};

// Emits 499 activity rows and an answer, then the pieces, showing each.
class StreamingBackend : public AssistantBackend
{
public:
    StreamingBackend(Measured *measured, bool *rowsReady, long *memoryBefore)
        : m_measured(measured), m_rowsReady(rowsReady), m_memoryBefore(memoryBefore)
    {}
    QCoro::Task<> run(QString, AssistantContext, Emit report) override
    {
        for (int i = 0; i < 498; ++i)
            report(ClaudeEvent::tool(QString::number(i), QStringLiteral("Read"),
                                     QStringLiteral("src/content/blog/eintrag-%1.md").arg(i)));
        report(ClaudeEvent::text(QStringLiteral("Ich habe **alle** Einträge gelesen und schreibe jetzt.")));
        QApplication::processEvents();
        *m_rowsReady = true;
        *m_memoryBefore = Testing::residentKiB();
        QElapsedTimer clock;
        for (int i = 0; i < 2000; ++i) {
            clock.start();
            report(ClaudeEvent::textDelta(i % 40 == 39 ? QStringLiteral("Absatz.\n") : QStringLiteral("Wort ")));
            QApplication::processEvents();
            m_measured->nanoseconds += clock.nsecsElapsed();
            ++m_measured->deltas;
        }
        co_return;
    }
    void cancel() override {}
    void reset() override {}

private:
    Measured *m_measured;
    bool *m_rowsReady;
    long *m_memoryBefore;
};

void BM_StreamIntoLongTranscript(benchmark::State &state)
{
    QTemporaryDir site;
    QFile file(site.filePath("astro.config.mjs"));
    file.open(QIODevice::WriteOnly);
    file.write("export default {};\n");
    file.close();
    for (auto _ : state) {
        auto model = SiteModel::create();
        Measured measured;
        bool rowsReady = false;
        long before = 0;
        model->assistant()->claude()->setBackendFactory([&](AssistantBackendKind) {
            return std::make_unique<StreamingBackend>(&measured, &rowsReady, &before);
        });
        ClaudePanel panel(model.get());
        panel.resize(320, 800);
        panel.show();
        QCoro::Task<> sending = model->assistant()->claude()->send(QStringLiteral("Schreib"), std::nullopt, site.path(),
                                                      ClaudeScope::site(), QString(), QString(), std::nullopt);
        const QDeadlineTimer deadline(600000);
        while (model->assistant()->claude()->isRunning() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const long after = Testing::residentKiB();
        state.SetIterationTime(double(measured.nanoseconds) / 1e9);
        state.counters["ms_per_delta"] = double(measured.nanoseconds) / 1e6 / std::max(1, measured.deltas);
        state.counters["rows"] = panel.transcript()->rowCount();
        state.counters["texts_measured"] = panel.transcriptDelegate()->measurements();
        state.counters["memory_kb_during_stream"] = double(after - before);
        state.counters["resident_kb"] = double(after);
    }
}
BENCHMARK(BM_StreamIntoLongTranscript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

// The panel as it is drawn in the application's own style.
const BenchmarkApplication application({.start = []() -> std::optional<int> {
    QApplication::setStyle(QStringLiteral("Fusion"));
    return std::nullopt;
}});

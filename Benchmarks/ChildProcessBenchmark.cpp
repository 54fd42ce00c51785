// Starting programs and ending them at the application's end.
//   QuitAfterEnded     endAll() once a program has ended and nobody has
//                      handled its end yet (its leader is not reaped): the
//                      application's end should not wait for it at all
//   QuitWithRemnant    endAll() while a program's leader has ended and left
//                      a process in its group that ends on SIGTERM
//   StartAndEnd        starting /bin/true and awaiting its end

#include "Tooling/ChildProcess.h"

#include "BenchmarkApplication.h"
#include "ProcessGone.h"

#include <QCoroTask>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Ravelsund;

namespace {

ChildProcess::Options shell(const QString &script)
{
    ChildProcess::Options options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), script};
    return options;
}

// Times endAll() alone: each round starts the script, waits without
// handling events until its leader has ended, and ends everything.
void quitAfter(benchmark::State &state, const QString &script)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto process = std::make_unique<ChildProcess>(shell(script));
        if (!QCoro::waitFor(process->start())) {
            state.SkipWithError("no start");
            return;
        }
        while (!Testing::processGone(pid_t(process->processId())))
            QThread::usleep(200);
        state.ResumeTiming();
        ChildProcess::endAll(ChildProcess::grace);
        state.PauseTiming();
        QCoro::waitFor(process->finished());
        process.reset();
        state.ResumeTiming();
    }
}

void QuitAfterEnded(benchmark::State &state)
{
    quitAfter(state, QStringLiteral("exit 0"));
}
BENCHMARK(QuitAfterEnded)->Unit(benchmark::kMillisecond)->Iterations(20);

void QuitWithRemnant(benchmark::State &state)
{
    quitAfter(state, QStringLiteral("sleep 60 >/dev/null 2>&1 &"));
}
BENCHMARK(QuitWithRemnant)->Unit(benchmark::kMillisecond)->Iterations(20);

void StartAndEnd(benchmark::State &state)
{
    for (auto _ : state) {
        ChildProcess process(shell(QStringLiteral("exit 0")));
        benchmark::DoNotOptimize(QCoro::waitFor(process.run()));
    }
}
BENCHMARK(StartAndEnd)->Unit(benchmark::kMillisecond);

// Starting programs needs no widgets.
const BenchmarkApplication application({.widgets = false});

} // namespace

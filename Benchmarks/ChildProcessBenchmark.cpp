// Starting programs and ending them at the application's end.
//   QuitAfterEnded     endAll() once a program has ended and nobody has
//                      handled its end yet (its leader is not reaped): the
//                      application's end should not wait for it at all
//   QuitWithRemnant    endAll() while a program's leader has ended and left
//                      a process in its group that ends on SIGTERM
//   StartAndEnd        starting /bin/true and awaiting its end

#include "Tooling/ChildProcess.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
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

// Whether the process has ended (gone or a zombie), without handling events.
bool ended(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return true;
    char text[512] = {};
    const size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const char *close = nullptr;
    for (size_t at = 0; at < size; ++at)
        if (text[at] == ')')
            close = text + at;
    return close && (close[2] == 'Z' || close[2] == 'X');
}

void QuitAfterEnded(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto process = std::make_unique<ChildProcess>(shell(QStringLiteral("exit 0")));
        if (!QCoro::waitFor(process->start())) {
            state.SkipWithError("no start");
            return;
        }
        while (!ended(pid_t(process->processId())))
            QThread::usleep(200);
        state.ResumeTiming();
        ChildProcess::endAll(ChildProcess::grace);
        state.PauseTiming();
        QCoro::waitFor(process->finished());
        process.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(QuitAfterEnded)->Unit(benchmark::kMillisecond)->Iterations(20);

void QuitWithRemnant(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto process = std::make_unique<ChildProcess>(shell(QStringLiteral("sleep 60 >/dev/null 2>&1 &")));
        if (!QCoro::waitFor(process->start())) {
            state.SkipWithError("no start");
            return;
        }
        while (!ended(pid_t(process->processId())))
            QThread::usleep(200);
        state.ResumeTiming();
        ChildProcess::endAll(ChildProcess::grace);
        state.PauseTiming();
        QCoro::waitFor(process->finished());
        process.reset();
        state.ResumeTiming();
    }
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The tool sheets on the GUI thread. A build that prints 20,000 lines into
// the build sheet (shown, so every line is drawn): the GUI thread's CPU time
// per line and the longest slice it spent without returning to the event
// loop. And the integration sheet's presence labels while a name is typed:
// the time per keystroke (package.json and the configuration are read at
// each one).
#include "BenchmarkApplication.h"
#include "EventLoopWatch.h"
#include "Model/SiteModel.h"
#include "Tooling/BuildSheet.h"
#include "Tooling/IntegrationSheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace Ravelsund;

namespace {

constexpr int lineCount = 20000;

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void write(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

template <class T> void runToEnd(QCoro::Task<T> task)
{
    QCoro::waitFor(std::move(task));
}

void BM_BuildSheetOutput(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString site = folder.filePath("site");
    write(site + "/package.json", R"({"scripts": {"build": "astro build"}})");
    write(site + "/node_modules/.bin/astro", "#!/bin/sh\n", true);
    // The site's build as a chatty stand-in: lines as Astro prints them.
    write(folder.filePath("bin/npm"),
          QByteArray("#!/bin/bash\nseq -f '12:00:00 [build] ✓ Completed in 3ms: /blog/eintrag-%g/index.html' 1 ")
              + QByteArray::number(lineCount) + "\n",
          true);
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(folder.filePath("bin")));

    auto model = SiteModel::create();
    model->setRoot(site);
    double worstPerLine = 0;
    qint64 worstSlice = 0;
    for (auto _ : state) {
        BuildSheet sheet(*model);
        sheet.show();
        QApplication::processEvents();
        Testing::EventLoopWatch watch;
        const qint64 before = threadCpuNs();
        runToEnd(sheet.run());
        QApplication::processEvents();
        const qint64 spent = threadCpuNs() - before;
        const qint64 slice = watch.largestSlice().count();
        if (sheet.log().size() != 400 || !sheet.finished())
            state.SkipWithError("the build did not print its lines");
        worstPerLine = std::max(worstPerLine, double(spent) / 1e6 / lineCount);
        worstSlice = std::max(worstSlice, slice);
        state.SetIterationTime(double(spent) / 1e9);
    }
    state.counters["gui_ms_per_line"] = worstPerLine;
    state.counters["largest_slice_ms"] = double(worstSlice);
    qunsetenv("RAVELSUND_TEST_PATH");
}
BENCHMARK(BM_BuildSheetOutput)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IntegrationPresencePerKeystroke(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString site = folder.filePath("site");
    // A site of ordinary size: 60 declared packages, two configurations.
    QByteArray dependencies;
    for (int i = 0; i < 60; ++i)
        dependencies += (i ? ", " : "") + QByteArray("\"paket-") + QByteArray::number(i) + "\": \"^1.0.0\"";
    write(site + "/package.json", "{\"dependencies\": {\"astro\": \"5.18.2\", \"@astrojs/mdx\": \"^4.0.0\", "
                                      + dependencies + "}}");
    QByteArray config = "import mdx from '@astrojs/mdx';\n";
    for (int i = 0; i < 200; ++i)
        config += "// Zeile " + QByteArray::number(i) + " der Konfiguration\n";
    write(site + "/astro.config.mjs", config + "export default { integrations: [mdx()] };\n");
    write(site + "/astro.config.ts", config);
    write(site + "/node_modules/.bin/astro", "#!/bin/sh\n", true);

    auto model = SiteModel::create();
    model->setRoot(site);
    IntegrationSheet sheet(*model);
    sheet.show();
    QApplication::processEvents();
    const QString typed = QStringLiteral("mdx sitemap @astrojs/react tailwind@4");
    double worst = 0;
    for (auto _ : state) {
        sheet.setInput(QString());
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= typed.size(); ++i)
            sheet.setInput(typed.left(i));
        QApplication::processEvents();
        const double perKey = double(clock.nsecsElapsed()) / 1e6 / typed.size();
        worst = std::max(worst, perKey);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9 / typed.size());
    }
    state.counters["ms_per_keystroke"] = worst;
}
BENCHMARK(BM_IntegrationPresencePerKeystroke)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

const BenchmarkApplication application({.afterwards = [] { SiteModel::finishRunningTasks(std::chrono::seconds(5)); }});

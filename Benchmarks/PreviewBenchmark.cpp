// The live preview and the environment check, in a real main window:
// - the first paint: from switching the preview on to the first finished load
//   of "/" with the blog site's own astro dev, reported as the server's start
//   and the page's paint (goal: at most 1 s from the printed address to the
//   painted page, no slice of the GUI thread over 50 ms meanwhile), once
//   with the web engine not yet started and once after the application's
//   warm-up started it (each is a process's first preview when run alone:
//   --benchmark_filter=previewFirstPaint/1);
// - a server that prints 5,000 lines a second for 10 s (a stand-in "node"
//   on the test search path): the largest GUI-thread slice (goal: at most
//   16 ms) and the log's length (300 lines);
// - a server that prints 20 MB without a line end (a stand-in "node"):
//   the largest GUI-thread slice (goal: at most 16 ms), the longest log line
//   (bounded, 4 Ki characters and "…") and the resident memory it added;
// - a full check with the machine's node, npm and git and the npm registry
//   (goal: at most 3 s, the window responsive throughout).
#include "EventLoopWatch.h"
#include "ProcessStatus.h"
#include "RunUntil.h"
#include "FixtureSites.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/SitePreview.h"
#include "Platform/Launch.h"
#include "Preview/SiteDuvadidPane.h"
#include "Preview/WebEngineWarmUp.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;
using Kind = DuvadidServer::State::Kind;

namespace {

void writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A main window showing a site folder, opened as the user opens it.
std::unique_ptr<MainWindow> windowOn(const QString &site)
{
    MainWindow::setDidAutoOpen(true);
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->show();
    window->model().launch(window->model().siteOpening()->open(site));
    Testing::runUntil([&] { return window->model().root() && !window->model().siteOpening()->info(); }, 60000);
    return window;
}

void previewFirstPaint(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString site = folder.filePath("blog");
    QDir().mkpath(site);
    if (!copyFixtureSite("blog", site, true)) {
        state.SkipWithError("the blog fixture cannot be copied");
        return;
    }
    const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
    QDir().mkpath(site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), site + "/.astro/collections/" + file);
    auto window = windowOn(site);
    if (!window->model().root()) {
        state.SkipWithError("the site did not open");
        return;
    }
    // As the application does: the engine starts once the window has been
    // quiet for a while after the opening (arg 1); arg 0 switches the
    // preview on with the engine not started (run first, or alone).
    if (state.range(0) == 1) {
        WebEngineWarmUp::schedule([] { return true; }, 300ms);
        if (!Testing::runUntil([] { return WebEngineWarmUp::done(); }, 60000)) {
            state.SkipWithError("the web engine was not warmed up");
            return;
        }
    }
    DuvadidServer *server = window->model().preview()->duvadid();
    double startSeconds = 0, paintSeconds = 0;
    qint64 slice = 0, wholeSlice = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 addressAt = -1, paintedAt = -1;
        EventLoopWatch watch;
        QObject context;
        QObject::connect(server, &DuvadidServer::stateChanged, &context, [&] {
            if (server->state().kind == Kind::running && addressAt < 0) {
                addressAt = clock.elapsed();
                wholeSlice = watch.largestSlice().count();
                watch.restart();
            }
        });
        clock.start();
        window->findChild<QAction *>("previewToggle")->trigger();
        SiteDuvadidPane *pane = window->content()->duvadidPane();
        QObject::connect(pane->webView(), &QWebEngineView::loadFinished, &context, [&](bool ok) {
            if (ok && paintedAt < 0 && pane->webView()->url().path() == "/")
                paintedAt = clock.elapsed();
        });
        if (!Testing::runUntil([&] { return paintedAt >= 0 || server->state().kind == Kind::failed; }, 120000)
            || paintedAt < 0) {
            const std::string log = ("the page was not painted: " + server->log().join("\n")).toStdString();
            state.SkipWithError(log.c_str());
            break;
        }
        // The slice watched from the printed address on; before it, while
        // the server started.
        slice = watch.largestSlice().count();
        startSeconds = addressAt / 1000.0;
        paintSeconds = (paintedAt - addressAt) / 1000.0;
        state.SetIterationTime(paintedAt / 1000.0);
    }
    state.counters["serverStartSeconds"] = startSeconds;
    state.counters["addressToPaintSeconds"] = paintSeconds;
    state.counters["largestSliceMs"] = double(slice);
    state.counters["largestSliceWhileStartingMs"] = double(wholeSlice);
    window->close();
    window.reset();
    finishLaunchedTasks(5s);
}
BENCHMARK(previewFirstPaint)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void serverFlood(benchmark::State &state)
{
    QTemporaryDir folder;
    QTemporaryDir bin;
    const QString site = folder.filePath("flut");
    QDir().mkpath(site + "/node_modules/.bin");
    QDir().mkpath(site + "/.astro/collections");
    QFile package(site + "/package.json");
    package.open(QIODevice::WriteOnly);
    package.write(R"({"name":"flut","dependencies":{"astro":"^5.0.0"}})");
    package.close();
    writeExecutable(site + "/node_modules/.bin/astro", "#!/bin/sh\n");
    QDir().mkpath(site + "/node_modules/astro");
    writeExecutable(site + "/node_modules/astro/package.json", R"({"name":"astro","bin":{"astro":"astro.js"}})");
    writeExecutable(site + "/node_modules/astro/astro.js", "");
    // 5,000 lines a second for 10 s, in bursts of 50 every 10 ms; the
    // address never comes, so the pane shows the log all the while.
    writeExecutable(bin.filePath("node"), R"(#!/usr/bin/env python3
import sys, time
start = time.monotonic()
n = 0
while n < 50000:
    burst = "".join("[vite] Zeile %d: Seite neu gebaut in 12 ms\n" % (n + i) for i in range(50))
    sys.stdout.write(burst)
    sys.stdout.flush()
    n += 50
    wait = start + n / 5000.0 - time.monotonic()
    if wait > 0:
        time.sleep(wait)
time.sleep(600)
)");
    const QByteArray previous = qgetenv("RAVELSUND_TEST_PATH");
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin.path()));

    auto model = SiteModel::create();
    model->setRoot(site);
    SiteDuvadidPane pane(model);
    pane.resize(1000, 700);
    pane.show();
    DuvadidServer *server = model->preview()->duvadid();
    qint64 slice = 0;
    int lines = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!Testing::runUntil([&] { return server->log().size() > 10 || server->state().kind == Kind::failed; },
                             30000)) {
            state.SkipWithError("the stand-in printed nothing");
            break;
        }
        EventLoopWatch watch;
        const qint64 from = clock.elapsed();
        Testing::runUntil([] { return false; }, 10000);
        slice = watch.largestSlice().count();
        lines = int(server->log().size());
        state.SetIterationTime((clock.elapsed() - from) / 1000.0);
    }
    state.counters["largestSliceMs"] = double(slice);
    state.counters["logLines"] = lines;
    state.counters["stillStarting"] = server->state().kind == Kind::starting ? 1 : 0;
    server->shutdown();
    qputenv("RAVELSUND_TEST_PATH", previous);
}
BENCHMARK(serverFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void serverLineWithoutEnd(benchmark::State &state)
{
    QTemporaryDir folder;
    QTemporaryDir bin;
    const QString site = folder.filePath("zeile");
    QDir().mkpath(site + "/node_modules/.bin");
    QFile package(site + "/package.json");
    package.open(QIODevice::WriteOnly);
    package.write(R"({"name":"zeile","dependencies":{"astro":"^5.0.0"}})");
    package.close();
    writeExecutable(site + "/node_modules/.bin/astro", "#!/bin/sh\n");
    QDir().mkpath(site + "/node_modules/astro");
    writeExecutable(site + "/node_modules/astro/package.json", R"({"name":"astro","bin":{"astro":"astro.js"}})");
    writeExecutable(site + "/node_modules/astro/astro.js", "");
    // 20 MB in one line, then its end and a short line that says so.
    writeExecutable(bin.filePath("node"), QStringLiteral("#!/bin/sh\nhead -c 20000000 /dev/zero | tr '\\0' x\n"
                                                         "printf '\\nfertig %1\\n'\nsleep 600\n")
                                              .arg(folder.filePath("done"))
                                              .toUtf8());
    const QByteArray previous = qgetenv("RAVELSUND_TEST_PATH");
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin.path()));

    auto model = SiteModel::create();
    model->setRoot(site);
    SiteDuvadidPane pane(model);
    pane.resize(1000, 700);
    pane.show();
    DuvadidServer *server = model->preview()->duvadid();
    qint64 slice = 0;
    qsizetype longest = 0;
    const qint64 before = residentKiB();
    qint64 added = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        EventLoopWatch watch;
        const bool ended = Testing::runUntil(
            [&] { return server->log().size() >= 2 || server->state().kind == Kind::failed; }, 60000);
        slice = watch.largestSlice().count();
        state.SetIterationTime(clock.elapsed() / 1000.0);
        if (!ended) {
            state.SkipWithError("the stand-in's line never ended");
            break;
        }
        for (const QString &line : server->log())
            longest = std::max(longest, line.size());
        added = residentKiB() - before;
    }
    state.counters["largestSliceMs"] = double(slice);
    state.counters["longestLine"] = double(longest);
    state.counters["addedKiB"] = double(added);
    server->shutdown();
    qputenv("RAVELSUND_TEST_PATH", previous);
}
BENCHMARK(serverLineWithoutEnd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void fullCheck(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString site = folder.filePath("blog");
    QDir().mkpath(site);
    copyFixtureSite("blog", site, true);
    auto model = SiteModel::create();
    EnvironmentCheck *check = model->preview()->environment();
    qint64 slice = 0;
    double seconds = 0;
    for (auto _ : state) {
        EventLoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        model->launch(check->run(site));
        Testing::runUntil([&] { return !check->isRunning(); }, 60000);
        seconds = clock.elapsed() / 1000.0;
        slice = watch.largestSlice().count();
        state.SetIterationTime(seconds);
    }
    int problems = 0;
    for (const auto *rows : {&check->global(), &check->site()})
        for (const EnvironmentCheck::Item &item : *rows)
            problems += item.status == EnvironmentCheck::Status::error ? 1 : 0;
    state.counters["seconds"] = seconds;
    state.counters["largestSliceMs"] = double(slice);
    state.counters["errorRows"] = problems;
}
BENCHMARK(fullCheck)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

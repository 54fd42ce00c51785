// Opening the help window at a page: the time until the page has loaded and
// the memory the web engine adds (goal: at most 1.5 s and 150 MB). Before
// that, a main window is shown to see that it does not start the web engine
// on its own.
#include "BenchmarkApplication.h"
#include "Help/HelpSchemeHandler.h"
#include "Help/HelpWindow.h"
#include "Platform/HelpCenter.h"
#include "Platform/SingleWindows.h"
#include "ProcessStatus.h"
#include "RunUntil.h"
#include "Window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEnginePage>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace Ravelsund;

namespace {

// Whether this process runs the web engine's helper processes.
bool webEngineRunning()
{
    const QDir proc(QStringLiteral("/proc"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : proc.entryList(QDir::Dirs)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        std::ifstream stat(("/proc/" + pid + "/stat").toStdString());
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const QString line = QString::fromStdString(text);
        if (line.contains(QStringLiteral("QtWebEngine")) && line.section(u' ', 3, 3) == self)
            return true;
    }
    return false;
}

void openingTheHelpWindowAtAPage(benchmark::State &state)
{
    SingleWindows::declare(SingleWindows::help, [] { return new HelpWindow; });
    {
        MainWindow window;
        window.show();
        QTest::qWait(300);
        state.counters["engineWithMainWindow"] = webEngineRunning() ? 1 : 0;
    }
    const long before = Testing::residentKiB();
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        HelpCenter::ask(QStringLiteral("pflege/zugang/"));
        auto *help = qobject_cast<HelpWindow *>(SingleWindows::window(SingleWindows::help));
        if (!help || !Testing::runUntil([help] { return help->loadsFinished() > 0; }, 30000)) {
            state.SkipWithError("the help page did not load");
            break;
        }
        seconds = timer.elapsed() / 1000.0;
        state.SetIterationTime(seconds);
    }
    state.counters["loadSeconds"] = seconds;
    state.counters["addedMB"] = (Testing::residentKiB() - before) / 1024.0;
    SingleWindows::reset();
}
BENCHMARK(openingTheHelpWindowAtAPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The help scheme is known before the application is made.
void registerHelpScheme(int, char **)
{
    HelpSchemeHandler::registerScheme();
}

} // namespace

const BenchmarkApplication application({.beforeApplication = registerHelpScheme});

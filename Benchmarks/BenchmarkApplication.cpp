#include "BenchmarkApplication.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace BenchmarkApplication {

int run(int argc, char **argv, const std::function<void()> &afterwards)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sheets and wizards come and go: closing the last of them must not end
    // the waits of a benchmark.
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (afterwards)
        afterwards();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchmarkApplication

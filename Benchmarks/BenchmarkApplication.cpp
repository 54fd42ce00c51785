#include "BenchmarkApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

// The program's own setup, when it declared one.
constinit const BenchmarkApplication::Setup *programSetup = nullptr;

} // namespace

BenchmarkApplication::BenchmarkApplication(Setup setup) : m_setup(std::move(setup))
{
    programSetup = &m_setup;
}

int BenchmarkApplication::run(int argc, char **argv)
{
    static const Setup none;
    const Setup &setup = programSetup ? *programSetup : none;
    if (setup.argument) {
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            if (!setup.argument(QByteArray(argv[i])))
                argv[kept++] = argv[i];
        }
        argc = kept;
    }

    // A home of its own: the test-mode standard paths lie below it, and the
    // programs the benchmarks start (git, node) find their settings there.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    const std::pair<const char *, const char *> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                             {"XDG_DATA_HOME", ".local/share"},
                                                             {"XDG_STATE_HOME", ".local/state"},
                                                             {"XDG_CACHE_HOME", ".cache"}};
    for (const auto &[variable, folder] : folders) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web views share the application's OpenGL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (setup.beforeApplication)
        setup.beforeApplication(argc, argv);

    std::unique_ptr<QCoreApplication> app;
    if (setup.widgets) {
        app = std::make_unique<QApplication>(argc, argv);
        // Sheets and wizards come and go: closing the last of them must not
        // end the waits of a benchmark.
        QApplication::setQuitOnLastWindowClosed(false);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (setup.start)
        if (const std::optional<int> status = setup.start())
            return *status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (setup.afterwards)
        setup.afterwards();
    benchmark::Shutdown();
    return 0;
}

int main(int argc, char **argv)
{
    return BenchmarkApplication::run(argc, argv);
}

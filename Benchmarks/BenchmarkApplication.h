#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// The program around every benchmark: main() is this one's, and each
// benchmark program links it. A widget application (offscreen unless another
// platform is chosen) whose home, settings, data and cache folders lie in a
// temporary folder and whose standard paths are the test ones, so that no
// run reads or changes the person's own. A program that needs more than the
// benchmarks it registers declares one object of this class at namespace
// scope with its own steps.
class BenchmarkApplication
{
public:
    struct Setup
    {
        // false: a QCoreApplication, for a program that measures its own start.
        bool widgets = true;
        // Takes an argument of the program's own before Google Benchmark
        // reads the rest; true when it was one.
        std::function<bool(const QByteArray &argument)> argument;
        // Runs before the application object exists (its attributes, URL
        // schemes, a child process that must not inherit it).
        std::function<void(int argc, char **argv)> beforeApplication;
        // Runs with the application, before the benchmarks; an exit status
        // ends the program there.
        std::function<std::optional<int>()> start;
        // Runs once all benchmarks ended, while the application still exists:
        // a summary across them, or the end of what they shared.
        std::function<void()> afterwards;
    };

    explicit BenchmarkApplication(Setup setup);
    BenchmarkApplication(const BenchmarkApplication &) = delete;
    BenchmarkApplication &operator=(const BenchmarkApplication &) = delete;

    // The program: runs the benchmarks the command line names; its exit status.
    static int run(int argc, char **argv);

private:
    Setup m_setup;
};

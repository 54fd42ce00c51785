#pragma once

#include <functional>

// The program around the benchmarks of the window's model and views: a
// widget application (offscreen unless another platform is chosen) whose
// standard paths are the test ones and whose settings live in a temporary
// folder, so that no run reads or changes the person's own.
namespace BenchmarkApplication {

// Runs the benchmarks the command line names; `afterwards` (when given)
// runs once they all ended, for a summary across them. The program's exit
// status.
int run(int argc, char **argv, const std::function<void()> &afterwards = {});

} // namespace BenchmarkApplication

// Runs a program with the given signals ignored, as a session or a service
// manager may hand them down: `IgnoringSignals 32 33 10 -- ctest …`. The
// signals are set through the system call itself, since the C library
// refuses its own real-time signals (32 and 33).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Disposition
{
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};

} // namespace

int main(int argc, char **argv)
{
    int at = 1;
    const Disposition ignore = {SIG_IGN, 0, nullptr, 0};
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        char *end = nullptr;
        const long signal = std::strtol(argv[at], &end, 10);
        if (!end || *end || signal < 1 || signal > 64) {
            std::fprintf(stderr, "IgnoringSignals: no signal number: %s\n", argv[at]);
            return 2;
        }
        if (::syscall(SYS_rt_sigaction, int(signal), &ignore, nullptr, sizeof ignore.mask) != 0) {
            std::fprintf(stderr, "IgnoringSignals: signal %ld: %s\n", signal, std::strerror(errno));
            return 2;
        }
    }
    if (at + 1 >= argc) {
        std::fprintf(stderr, "usage: IgnoringSignals SIGNAL… -- PROGRAM [ARGUMENT…]\n");
        return 2;
    }
    ::execvp(argv[at + 1], argv + at + 1);
    std::fprintf(stderr, "IgnoringSignals: %s: %s\n", argv[at + 1], std::strerror(errno));
    return 127;
}

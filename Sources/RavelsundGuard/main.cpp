// ravelsund-guard PROGRAM [ARGUMENT …]
//
// Leads the process group of one program the application starts: it starts
// the program in its own group, reports on descriptor 3 whether the program
// started and how it ended, and takes everything the program leaves behind
// as its children (a subreaper). Should the application end without ending
// the group (even by SIGKILL), the group ends with it: the guard's
// parent-death signal makes it send SIGKILL to its whole group, itself
// included. It stays until the last process below it has ended, so the
// group keeps its leader as long as anything in it runs; the application
// ends what the program left behind.
//
// The reports are two 32-bit numbers each: a kind and a value.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <initializer_list>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The report channel, as the application placed it.
constexpr int reports = 3;
// The kinds of report.
constexpr int32_t started = 1;   // value: the program's process id
constexpr int32_t notStarted = 2; // value: the errno of execve
constexpr int32_t exited = 3;    // value: the exit status
constexpr int32_t signalled = 4; // value: the signal that ended it
// The signal the guard gets when the application ends.
constexpr int parentGone = SIGUSR1;

void report(int32_t kind, int32_t value)
{
    const int32_t message[2] = {kind, value};
    while (::write(reports, message, sizeof message) < 0 && errno == EINTR) {
    }
}

// The whole group, the guard included, ends at once.
[[noreturn]] void endGroup()
{
    ::kill(0, SIGKILL);
    ::_exit(128 + SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 127;
    // Until the guard's own signal is set, the parent-death SIGKILL the
    // application set stays: a parent gone before this point takes the
    // guard along, before any program runs.
    const pid_t parent = ::getppid();
    sigset_t watched;
    ::sigemptyset(&watched);
    for (const int signal : {SIGCHLD, parentGone, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR2, SIGPIPE})
        ::sigaddset(&watched, signal);
    ::sigprocmask(SIG_BLOCK, &watched, nullptr);
    ::prctl(PR_SET_PDEATHSIG, parentGone);
    if (::getppid() != parent)
        endGroup();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::fcntl(reports, F_SETFD, FD_CLOEXEC);

    // The program learns whether its start failed through a pipe closed on
    // exec: nothing arrives when it started.
    int startEnds[2];
    if (::pipe2(startEnds, O_CLOEXEC) != 0) {
        report(notStarted, errno);
        return 127;
    }
    const pid_t guard = ::getpid();
    const pid_t program = ::fork();
    if (program < 0) {
        report(notStarted, errno);
        return 127;
    }
    if (program == 0) {
        // The program goes with the guard, should the guard go first.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != guard)
            ::_exit(127);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[1], argv + 1);
        const int error = errno;
        while (::write(startEnds[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    ::close(startEnds[1]);
    int startError = 0;
    ssize_t got;
    do
        got = ::read(startEnds[0], &startError, sizeof startError);
    while (got < 0 && errno == EINTR);
    ::close(startEnds[0]);
    if (got == ssize_t(sizeof startError)) {
        ::waitpid(program, nullptr, 0);
        report(notStarted, startError);
        return 127;
    }
    report(started, program);

    // The program's input and output belong to it alone: they close when
    // it and what it started are done with them.
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(nothing, fd);
        if (nothing > 2)
            ::close(nothing);
    }

    bool programRuns = true;
    for (;;) {
        for (;;) {
            int status = 0;
            const pid_t ended = ::waitpid(-1, &status, WNOHANG | __WALL);
            if (ended < 0 && errno == EINTR)
                continue;
            if (ended < 0)
                // Nothing below the guard is left.
                return 0;
            if (ended == 0)
                break;
            if (ended == program && programRuns) {
                programRuns = false;
                if (WIFEXITED(status))
                    report(exited, WEXITSTATUS(status));
                else
                    report(signalled, WTERMSIG(status));
                ::close(reports);
            }
        }
        siginfo_t info;
        const int signal = ::sigwaitinfo(&watched, &info);
        if (signal == parentGone && ::getppid() != parent)
            endGroup();
        // SIGTERM and the like sent to the group are the program's to
        // handle; the application's SIGKILL ends the guard.
    }
}

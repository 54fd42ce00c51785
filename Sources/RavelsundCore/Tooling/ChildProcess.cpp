#include "Tooling/ChildProcess.h"

#include "Tooling/ProcessGroupKeeper.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The guard's reports (see RavelsundGuard/main.cpp): a kind and a value.
constexpr int32_t guardStarted = 1;    // the program's process id
constexpr int32_t guardNotStarted = 2; // the errno of execve
constexpr int32_t guardExited = 3;     // the exit status

// The guard program beside the executable, or in the build's program
// folder; empty when there is none.
QString guardProgram()
{
    static const QString found = [] {
        QStringList candidates{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()};
        candidates.first() = QFileInfo(candidates.first()).path() + QStringLiteral("/ravelsund-guard");
#ifdef RAVELSUND_BUILD_BUNDLE_DIR
        candidates << QStringLiteral(RAVELSUND_BUILD_BUNDLE_DIR "/ravelsund-guard");
#endif
        for (const QString &candidate : std::as_const(candidates))
            if (QFileInfo(candidate).isExecutable())
                return candidate;
        return QString();
    }();
    return found;
}

// A descriptor above the standard ones, so that placing the child's ends on
// 0, 1 and 2 never overwrites another of them (when this process runs with
// a standard descriptor closed, a new pipe can get one of those numbers).
bool aboveStandard(int &fd)
{
    if (fd > 2)
        return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    return fd >= 0;
}

bool makePipe(int &readEnd, int &writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return aboveStandard(readEnd) && aboveStandard(writeEnd);
}

// Everything the new process needs, prepared before it starts: between the
// start and exec it shares this process's memory and may only make system
// calls (no allocation, no lock, nothing that is not async-signal-safe).
struct ChildSetup
{
    const char *program = nullptr;
    char *const *arguments = nullptr;
    char *const *environment = nullptr;
    const char *folder = nullptr;
    int input = -1;
    int output = -1;
    int errors = -1;
    // The guard's report channel, placed on descriptor 3.
    int reports = -1;
    pid_t parent = 0;
    // Set by the child when it could not start the program.
    int failure = 0;
    const char *failedCall = nullptr;
};

[[noreturn]] void failChild(ChildSetup &setup, const char *call)
{
    setup.failure = errno;
    setup.failedCall = call;
    ::_exit(127);
}

// The kernel's form of a signal's disposition, for the system call itself:
// the C library refuses the signals it keeps for itself (32 and 33), which
// a process can inherit as ignored all the same.
struct KernelSigaction
{
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    uint64_t mask;
};
constexpr int kernelSignals = 64;

// Back to the default disposition, for every signal the kernel lets a
// process change, also those the C library keeps to itself.
void resetSignals()
{
    const KernelSigaction standard = {SIG_DFL, 0, nullptr, 0};
    for (int signal = 1; signal <= kernelSignals; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP)
            continue;
        KernelSigaction current = {};
        if (::syscall(SYS_rt_sigaction, signal, nullptr, &current, sizeof current.mask) == 0
            && current.handler != SIG_DFL)
            ::syscall(SYS_rt_sigaction, signal, &standard, nullptr, sizeof standard.mask);
    }
}

// The descriptor the guard reports on.
constexpr int reportDescriptor = 3;

// Closes every descriptor above the standard ones and the report channel,
// whether it is closed on exec or not: the guard, and with it the program,
// gets none of this process's sockets, files and pipes. Where the kernel
// has no close_range, one by one up to the limit.
void closeAboveReports()
{
    constexpr unsigned first = reportDescriptor + 1;
    if (::syscall(SYS_close_range, first, ~0U, 0U) == 0)
        return;
    rlimit limit = {};
    long last = 4096;
    if (::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        last = long(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    for (long fd = first; fd < last; ++fd)
        ::syscall(SYS_close, fd);
}

int childMain(void *argument)
{
    ChildSetup &setup = *static_cast<ChildSetup *>(argument);
    // Every signal is blocked here (the starting thread blocks them all), so
    // no handler of the application runs on its shared memory; the program
    // gets the default dispositions and an empty mask.
    resetSignals();
    // A group of its own, so that a stop reaches what the program starts;
    // SIGKILL should this process end without stopping it, or have ended
    // already while it was being started. The starting thread lives as long
    // as the process, so the signal follows the process.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != setup.parent)
        ::_exit(127);
    if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0
        || ::dup2(setup.errors, STDERR_FILENO) < 0 || ::dup2(setup.reports, reportDescriptor) < 0
        || ::fcntl(reportDescriptor, F_SETFD, 0) < 0)
        failChild(setup, "dup2");
    // A failure is reported through the shared memory, not a descriptor.
    closeAboveReports();
    if (setup.folder && ::chdir(setup.folder) != 0)
        failChild(setup, "chdir");
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.program, setup.arguments, setup.environment);
    failChild(setup, "execve");
}

// NUL-terminated copies of the texts and the pointer list execve expects.
struct CStrings
{
    explicit CStrings(const QList<QByteArray> &texts) : texts(texts)
    {
        for (QByteArray &text : this->texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    QList<QByteArray> texts;
    std::vector<char *> pointers;
};

// Writes to a pipe whose reader may be gone: the broken pipe comes back as
// EPIPE, without a SIGPIPE that would end this process.
ssize_t writeWithoutSignal(int fd, const char *data, size_t size)
{
    sigset_t pipeSignal, previous;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    ::sigpending(&pending);
    const bool alreadyPending = ::sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written;
    do
        written = ::write(fd, data, size);
    while (written < 0 && errno == EINTR);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec now = {};
        while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// At most this much output is read at once, so that a flood leaves the
// event loop its turns.
constexpr qsizetype readLimit = 256 * 1024;
constexpr qsizetype childStackSize = 64 * 1024;

} // namespace

ChildProcess::ChildProcess(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_output(m_options.lineBound), m_errorOutput(m_options.lineBound)
{
}

ChildProcess::~ChildProcess()
{
    m_onStop.reset();
    m_reportNotifier.reset();
    m_outputNotifier.reset();
    m_errorNotifier.reset();
    m_inputNotifier.reset();
    closeDescriptor(m_outputFd);
    closeDescriptor(m_errorFd);
    closeDescriptor(m_inputFd);
    closeDescriptor(m_reportFd);
    if (m_started && !m_ended) {
        // The group gets its grace; the keeper sends the last signal and
        // reaps the guard, whether this thread's event loop runs or not.
        ProcessGroupKeeper &keeper = ProcessGroupKeeper::instance();
        keeper.terminate(m_group, grace);
        keeper.release(m_group, grace);
    }
}

bool ChildProcess::spawn()
{
    if (m_options.program.isEmpty()) {
        m_errorString = QCoreApplication::translate("QProcess", "No program defined");
        return false;
    }
    // As execvp would, but with this process's search path, also when the
    // program gets an environment of its own; a program not found fails
    // in execve with its error.
    QString program = m_options.program;
    if (!program.contains(u'/'))
        program = QStandardPaths::findExecutable(program);
    const QString guard = guardProgram();
    if (guard.isEmpty()) {
        m_errorString = QStringLiteral("ravelsund-guard: ") + qt_error_string(ENOENT);
        return false;
    }
    const QByteArray guardBytes = QFile::encodeName(guard);
    QList<QByteArray> argumentBytes{guardBytes, QFile::encodeName(program)};
    for (const QString &argument : std::as_const(m_options.arguments))
        argumentBytes.append(argument.toLocal8Bit());
    QList<QByteArray> environmentBytes;
    for (const QString &variable : m_options.environment.value_or(QProcessEnvironment::systemEnvironment()).toStringList())
        environmentBytes.append(variable.toLocal8Bit());
    const CStrings arguments(argumentBytes);
    const CStrings environment(environmentBytes);
    const QByteArray folder = QFile::encodeName(m_options.folder);

    // This side's ends and the child's, all closed on exec; the child's are
    // placed on 0, 1 and 2 (which stay open), and closed here once it runs.
    int childInput = -1, childOutput = -1, childErrors = -1, nullDevice = -1, childReports = -1;
    const auto closeChildEnds = [&] {
        if (childErrors != childOutput && childErrors != nullDevice)
            closeDescriptor(childErrors);
        if (childInput != nullDevice)
            closeDescriptor(childInput);
        closeDescriptor(childOutput);
        closeDescriptor(nullDevice);
        closeDescriptor(childReports);
    };
    const auto failed = [&](const char *call) {
        m_errorString = QLatin1StringView(call) + QStringLiteral(": ") + qt_error_string(errno);
        closeChildEnds();
        closeDescriptor(m_outputFd);
        closeDescriptor(m_errorFd);
        closeDescriptor(m_inputFd);
        closeDescriptor(m_reportFd);
        return false;
    };
    if (!makePipe(m_reportFd, childReports))
        return failed("pipe");
    if (!m_options.input || m_options.errors == Errors::discarded) {
        nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nullDevice < 0 || !aboveStandard(nullDevice))
            return failed("open");
    }
    if (m_options.input) {
        if (!makePipe(childInput, m_inputFd))
            return failed("pipe");
    } else {
        childInput = nullDevice;
    }
    if (!makePipe(m_outputFd, childOutput))
        return failed("pipe");
    switch (m_options.errors) {
    case Errors::merged:
        childErrors = childOutput;
        break;
    case Errors::separate:
        if (!makePipe(m_errorFd, childErrors))
            return failed("pipe");
        break;
    case Errors::discarded:
        childErrors = nullDevice;
        break;
    }

    ChildSetup setup;
    setup.program = guardBytes.constData();
    setup.arguments = arguments.pointers.data();
    setup.environment = environment.pointers.data();
    setup.folder = m_options.folder.isEmpty() ? nullptr : folder.constData();
    setup.input = childInput;
    setup.output = childOutput;
    setup.errors = childErrors;
    setup.reports = childReports;
    setup.parent = ::getpid();

    // The child runs on a stack of its own in this process's memory, and
    // the starting thread waits until it has called exec (or given up): no
    // copy of the page tables, no copy-on-write afterwards. It starts from
    // the keeper's thread, which has every signal blocked (none may reach
    // the child before it has reset the handlers) and lives as long as the
    // process (the child's parent-death signal follows that thread). The
    // child becomes the guard, which starts the program and reports its
    // start and end; the keeper reaps the guard through its pidfd.
    int processFd = -1;
    pid_t pid = -1;
    int cloneError = 0;
    ProcessGroupKeeper::instance().startOnKeeperThread([&] {
        void *stack = ::mmap(nullptr, size_t(childStackSize), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED) {
            cloneError = errno;
            return;
        }
        pid = ::clone(childMain, static_cast<char *>(stack) + childStackSize, CLONE_VM | CLONE_VFORK | CLONE_PIDFD,
                      &setup, &processFd);
        cloneError = errno;
        ::munmap(stack, size_t(childStackSize));
    });
    if (pid < 0) {
        errno = cloneError;
        return failed("clone");
    }
    if (setup.failure != 0) {
        // The child has ended, alone in its group; its status is of no
        // interest.
        siginfo_t info;
        ::waitid(P_PIDFD, id_t(processFd), &info, WEXITED | __WALL);
        ::close(processFd);
        errno = setup.failure;
        return failed(setup.failedCall);
    }
    closeChildEnds();

    // The guard has started; it reports whether the program did (it has
    // forked and the program has called exec, or given up, by then).
    int32_t report[2] = {0, 0};
    ssize_t got;
    do
        got = ::read(m_reportFd, report, sizeof report);
    while (got < 0 && errno == EINTR);
    if (got != ssize_t(sizeof report) || report[0] != guardStarted) {
        // The guard has ended or is ending, alone in its group.
        siginfo_t info;
        ::waitid(P_PIDFD, id_t(processFd), &info, WEXITED | __WALL);
        ::close(processFd);
        errno = got == ssize_t(sizeof report) && report[0] == guardNotStarted ? report[1] : ECHILD;
        return failed("execve");
    }
    m_pid = pid_t(report[1]);
    m_group = pid;
    // The keeper owns the guard from here on: it signals the group and
    // reaps the guard after the group's last signal.
    ProcessGroupKeeper::instance().keep(pid, processFd);

    for (int *fd : {&m_outputFd, &m_errorFd, &m_inputFd, &m_reportFd})
        if (*fd >= 0)
            ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
    m_reportNotifier = std::make_unique<QSocketNotifier>(qintptr(m_reportFd), QSocketNotifier::Read, this);
    connect(m_reportNotifier.get(), &QSocketNotifier::activated, this, [this] { endedNow(); });
    m_outputNotifier = std::make_unique<QSocketNotifier>(qintptr(m_outputFd), QSocketNotifier::Read, this);
    connect(m_outputNotifier.get(), &QSocketNotifier::activated, this, [this] { read(false); });
    if (m_errorFd >= 0) {
        m_errorNotifier = std::make_unique<QSocketNotifier>(qintptr(m_errorFd), QSocketNotifier::Read, this);
        connect(m_errorNotifier.get(), &QSocketNotifier::activated, this, [this] { read(true); });
    }
    if (m_inputFd >= 0) {
        m_inputNotifier = std::make_unique<QSocketNotifier>(qintptr(m_inputFd), QSocketNotifier::Write, this);
        m_inputNotifier->setEnabled(false);
        connect(m_inputNotifier.get(), &QSocketNotifier::activated, this, [this] { writeInput(); });
    }
    return true;
}

QCoro::Task<bool> ChildProcess::start(std::stop_token stop)
{
    if (m_spawned || m_ended)
        co_return m_started;
    if (stop.stop_requested() || m_stopPending) {
        m_stopped = true;
        m_ended = true;
        m_status = stoppedStatus;
        emit ended();
        co_return false;
    }
    m_spawned = true;
    // A start that fails (no program, no folder) is known at once: the
    // child has reported its errno before this thread goes on.
    if (!spawn()) {
        m_ended = true;
        m_status = notStarted;
        emit ended();
        co_return false;
    }
    m_started = true;
    // A stop asked for while the program was starting applies now.
    if (m_stopPending)
        this->stop();
    if (!m_ended && stop.stop_possible())
        m_onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
            std::move(stop), std::function<void()>([this] {
                if (QThread::currentThread() == thread())
                    this->stop();
                else
                    QMetaObject::invokeMethod(this, &ChildProcess::stop, Qt::QueuedConnection);
            }));
    co_return true;
}

QCoro::Task<int> ChildProcess::finished()
{
    if (!m_ended)
        co_await qCoro(this, &ChildProcess::ended);
    co_return m_status;
}

QCoro::Task<int> ChildProcess::run(std::stop_token stop)
{
    QCoro::Task<bool> starting = start(std::move(stop));
    if (!co_await std::move(starting))
        co_return m_status;
    QCoro::Task<int> ending = finished();
    co_return co_await std::move(ending);
}

void ChildProcess::write(const QByteArray &bytes)
{
    if (m_inputFd < 0 || m_closeInputPending || !isRunning() || bytes.isEmpty())
        return;
    m_pendingInput.append(bytes);
    writeInput();
}

void ChildProcess::closeInput()
{
    if (m_inputFd < 0)
        return;
    m_closeInputPending = true;
    if (m_pendingInput.isEmpty())
        closeChannel(m_inputFd, m_inputNotifier);
}

// Writes what the pipe takes now; the rest when it has room again.
void ChildProcess::writeInput()
{
    while (m_inputFd >= 0 && !m_pendingInput.isEmpty()) {
        const ssize_t written =
            writeWithoutSignal(m_inputFd, m_pendingInput.constData(), size_t(m_pendingInput.size()));
        if (written > 0) {
            m_pendingInput.remove(0, qsizetype(written));
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            m_inputNotifier->setEnabled(true);
            return;
        }
        // The program no longer reads (EPIPE): what it did not take is lost,
        // as it would be with it.
        m_pendingInput.clear();
        closeChannel(m_inputFd, m_inputNotifier);
        return;
    }
    if (m_inputNotifier)
        m_inputNotifier->setEnabled(false);
    if (m_closeInputPending)
        closeChannel(m_inputFd, m_inputNotifier);
}

void ChildProcess::closeChannel(int &fd, std::unique_ptr<QSocketNotifier> &notifier)
{
    if (notifier) {
        notifier->setEnabled(false);
        // Deleted later: this may run in the notifier's own activation.
        notifier.release()->deleteLater();
    }
    closeDescriptor(fd);
}

void ChildProcess::stop()
{
    if (m_stopped || m_ended)
        return;
    if (!m_started) {
        m_stopPending = true;
        return;
    }
    m_stopped = true;
    ProcessGroupKeeper::instance().terminate(m_group, grace);
}

bool ChildProcess::isRunning() const
{
    return m_started && !m_ended;
}

qint64 ChildProcess::processId() const
{
    return m_pid;
}

QString ChildProcess::errorString() const
{
    return m_errorString;
}

QStringList ChildProcess::lastLines() const
{
    return QStringList(m_lastLines.begin(), m_lastLines.end());
}

void ChildProcess::keep(const QString &line)
{
    if (m_options.keptLines <= 0)
        return;
    m_lastLines.push_back(line);
    while (qsizetype(m_lastLines.size()) > m_options.keptLines)
        m_lastLines.pop_front();
}

// Reads what the channel holds now (up to the limit): at its end of file
// the channel closes.
void ChildProcess::read(bool errors)
{
    int &fd = errors ? m_errorFd : m_outputFd;
    if (fd < 0)
        return;
    QByteArray bytes;
    constexpr qsizetype chunk = 64 * 1024;
    while (bytes.size() < readLimit) {
        const qsizetype had = bytes.size();
        bytes.resize(had + chunk);
        ssize_t count;
        do
            count = ::read(fd, bytes.data() + had, size_t(chunk));
        while (count < 0 && errno == EINTR);
        bytes.resize(had + std::max<qsizetype>(count, 0));
        if (count > 0)
            continue;
        if (count < 0 && errno == EAGAIN)
            break;
        closeChannel(fd, errors ? m_errorNotifier : m_outputNotifier);
        break;
    }
    deliver(errors, bytes);
}

void ChildProcess::deliver(bool errors, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!errors && onOutput) {
        onOutput(bytes);
        return;
    }
    LineSplitter &splitter = errors ? m_errorOutput : m_output;
    const auto &handler = errors ? onErrorLine : onLine;
    splitter.feed(bytes, [&](QString line) {
        keep(line);
        if (handler)
            handler(line);
    });
}

void ChildProcess::endedNow()
{
    if (m_ended || m_reportFd < 0)
        return;
    // The guard's report of the program's end; none when the guard itself
    // ended (by the group's SIGKILL).
    int32_t report[2] = {0, 0};
    ssize_t got;
    do
        got = ::read(m_reportFd, report, sizeof report);
    while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN)
        return;
    closeChannel(m_reportFd, m_reportNotifier);
    const bool exited = got == ssize_t(sizeof report) && report[0] == guardExited;
    // What the program wrote before its end is in the pipes now; what the
    // rest of its group writes later is not waited for.
    for (const bool errors : {false, true}) {
        int &fd = errors ? m_errorFd : m_outputFd;
        for (qsizetype round = 0; fd >= 0 && round < 16; ++round)
            read(errors);
        closeChannel(fd, errors ? m_errorNotifier : m_outputNotifier);
    }
    m_pendingInput.clear();
    closeChannel(m_inputFd, m_inputNotifier);
    m_output.finish([this](QString line) {
        keep(line);
        if (onLine)
            onLine(line);
    });
    m_errorOutput.finish([this](QString line) {
        keep(line);
        if (onErrorLine)
            onErrorLine(line);
    });
    // Ended by a signal: reported as a shell reports a command ended by
    // SIGTERM.
    m_status = m_stopped || !exited ? stoppedStatus : report[1];
    m_ended = true;
    m_onStop.reset();
    // What the leader left running in its group ends with it (a stopped
    // group is already on its way out); the keeper reaps the leader after
    // the group's last signal.
    ProcessGroupKeeper::instance().release(m_group, grace);
    emit ended();
}

int ChildProcess::runningGroups()
{
    return ProcessGroupKeeper::instance().running();
}

void ChildProcess::endAll(std::chrono::milliseconds limit)
{
    ProcessGroupKeeper::instance().endAll(std::min<std::chrono::milliseconds>(limit, grace));
}

} // namespace Ravelsund

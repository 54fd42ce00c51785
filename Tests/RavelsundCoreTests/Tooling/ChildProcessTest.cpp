#include "Tooling/ChildProcess.h"
#include "Support/AwaitTask.h"
#include "Support/ProcessGone.h"
#include "Support/RunUntil.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <map>
#include <stop_token>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

ChildProcess::Options shell(const QString &script)
{
    ChildProcess::Options options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), script};
    return options;
}

pid_t readPid(const QString &file)
{
    if (!Testing::runUntil([&] { return QFile(file).size() > 0; }, 10000))
        return 0;
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return pid_t(in.readAll().trimmed().toInt());
}

// A program that ignores SIGTERM and starts a child that ignores it too;
// both write their process ids.
QString stubborn(const QTemporaryDir &folder)
{
    const QString child = folder.filePath(QStringLiteral("child.pid"));
    const QString leader = folder.filePath(QStringLiteral("leader.pid"));
    return QStringLiteral("trap '' TERM; sh -c 'trap \"\" TERM; echo $$ > %1; while :; do sleep 1; done' & "
                          "echo $$ > %2; while :; do sleep 1; done")
        .arg(child, leader);
}

// Signals this process ignores for a while, set through the system call
// itself: the C library refuses its own real-time signals (32 and 33).
class IgnoredSignals
{
public:
    explicit IgnoredSignals(std::initializer_list<int> numbers)
    {
        const Disposition ignore = {SIG_IGN, 0, nullptr, 0};
        for (const int signal : numbers) {
            Disposition previous = {};
            if (::syscall(SYS_rt_sigaction, signal, &ignore, &previous, sizeof previous.mask) == 0)
                m_previous[signal] = previous;
        }
    }
    ~IgnoredSignals() { restore(); }

    bool wereIgnored() const
    {
        for (const auto &[signal, previous] : m_previous) {
            Disposition now = {};
            if (::syscall(SYS_rt_sigaction, signal, nullptr, &now, sizeof now.mask) != 0 || now.handler != SIG_IGN)
                return false;
        }
        return !m_previous.empty();
    }

    void restore()
    {
        for (const auto &[signal, previous] : m_previous)
            ::syscall(SYS_rt_sigaction, signal, &previous, nullptr, sizeof previous.mask);
        m_previous.clear();
    }

private:
    struct Disposition
    {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        uint64_t mask;
    };
    std::map<int, Disposition> m_previous;
};

} // namespace

// A stop, by the token or by destroying the object, ends the whole group,
// also programs that ignore SIGTERM, within the grace and a little.
TEST(ChildProcess, AStopEndsTheWholeGroupEvenWhenItIgnoresSigterm)
{
    enum class How { token, stop, destroy };
    for (const How how : {How::token, How::stop, How::destroy}) {
        SCOPED_TRACE(int(how));
        QTemporaryDir folder;
        std::stop_source source;
        auto process = std::make_unique<ChildProcess>(shell(stubborn(folder)));
        ASSERT_TRUE(awaitTask(process->start(source.get_token())));
        const pid_t leader = readPid(folder.filePath(QStringLiteral("leader.pid")));
        const pid_t child = readPid(folder.filePath(QStringLiteral("child.pid")));
        ASSERT_GT(leader, 0);
        ASSERT_GT(child, 0);
        EXPECT_EQ(leader, pid_t(process->processId()));
        switch (how) {
        case How::token:
            source.request_stop();
            break;
        case How::stop:
            process->stop();
            break;
        case How::destroy:
            process.reset();
            break;
        }
        if (process) {
            EXPECT_EQ(awaitTask(process->finished()), ChildProcess::stoppedStatus);
        }
        EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(leader) && Testing::processGone(child); }, 2000));
    }
}

// What a program leaves running in its group when it ends goes with it.
TEST(ChildProcess, WhatTheProgramLeftBehindEndsWithIt)
{
    QTemporaryDir folder;
    const QString child = folder.filePath(QStringLiteral("child.pid"));
    ChildProcess process(
        shell(QStringLiteral("sh -c 'echo $$ > %1; exec sleep 60' >/dev/null 2>&1 & while [ ! -s %1 ]; do :; done")
                  .arg(child)));
    EXPECT_EQ(awaitTask(process.run()), 0);
    const pid_t pid = readPid(child);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(pid); }, 2000));
}

TEST(ChildProcess, ReportsStatusesAndStartFailures)
{
    EXPECT_EQ(awaitTask(ChildProcess(shell(QStringLiteral("exit 4"))).run()), 4);
    EXPECT_EQ(awaitTask(ChildProcess(shell(QStringLiteral("kill -KILL $$"))).run()), ChildProcess::stoppedStatus);

    ChildProcess::Options missing;
    missing.program = QStringLiteral("/kein/solches/programm");
    ChildProcess failing(missing);
    EXPECT_FALSE(awaitTask(failing.start()));
    EXPECT_FALSE(failing.errorString().isEmpty());
    EXPECT_EQ(awaitTask(failing.finished()), ChildProcess::notStarted);

    // A stop before the start starts nothing.
    QTemporaryDir folder;
    std::stop_source source;
    source.request_stop();
    ChildProcess never(shell(QStringLiteral("touch %1").arg(folder.filePath(QStringLiteral("ran")))));
    EXPECT_EQ(awaitTask(never.run(source.get_token())), ChildProcess::stoppedStatus);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ran"))));
}

// Lines are cut at their bound, the rest up to the line end dropped; only
// the last lines are kept; input and separate error lines work.
TEST(ChildProcess, BoundsItsLinesAndKeepsOnlyTheLastOnes)
{
    ChildProcess::Options options =
        shell(QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' x; echo; echo kurz; "
                             "i=1; while [ $i -le 50 ]; do echo \"Zeile $i\"; i=$((i+1)); done; echo fehler >&2; "
                             "head -c 5000 /dev/zero | tr '\\0' y"));
    options.lineBound = 1000;
    options.keptLines = 3;
    ChildProcess process(options);
    QStringList lines;
    process.onLine = [&](const QString &line) { lines << line; };
    EXPECT_EQ(awaitTask(process.run()), 0);
    ASSERT_EQ(lines.size(), 54);
    EXPECT_EQ(lines.first(), QString(1000, u'x') + QChar(0x2026));
    EXPECT_EQ(lines.at(1), QStringLiteral("kurz"));
    EXPECT_EQ(lines.at(52), QStringLiteral("fehler"));
    EXPECT_EQ(lines.last(), QString(1000, u'y') + QChar(0x2026));
    EXPECT_EQ(process.lastLines(), (QStringList{QStringLiteral("Zeile 50"), QStringLiteral("fehler"), lines.last()}));

    ChildProcess::Options talking = shell(QStringLiteral("read a; echo \"gelesen $a\"; echo fehler >&2"));
    talking.input = true;
    talking.errors = ChildProcess::Errors::separate;
    ChildProcess echo(talking);
    QStringList output;
    QStringList errors;
    echo.onLine = [&](const QString &line) { output << line; };
    echo.onErrorLine = [&](const QString &line) { errors << line; };
    ASSERT_TRUE(awaitTask(echo.start()));
    echo.write("hallo\n");
    echo.closeInput();
    EXPECT_EQ(awaitTask(echo.finished()), 0);
    EXPECT_EQ(output, QStringList{QStringLiteral("gelesen hallo")});
    EXPECT_EQ(errors, QStringList{QStringLiteral("fehler")});
}

// The application's end takes down every group still there at once.
TEST(ChildProcess, EndAllEndsEveryGroupLeft)
{
    QTemporaryDir folder;
    ChildProcess process(shell(stubborn(folder)));
    ASSERT_TRUE(awaitTask(process.start()));
    const pid_t leader = readPid(folder.filePath(QStringLiteral("leader.pid")));
    const pid_t child = readPid(folder.filePath(QStringLiteral("child.pid")));
    ASSERT_GT(child, 0);
    EXPECT_GE(ChildProcess::runningGroups(), 1);
    ChildProcess::endAll(ChildProcess::grace);
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(leader) && Testing::processGone(child); }, 2000));
    EXPECT_EQ(awaitTask(process.finished()), ChildProcess::stoppedStatus);
}

// A start that fails says where: the program or the folder, as exec and
// chdir report it.
TEST(ChildProcess, AFailedStartNamesTheCallThatFailed)
{
    struct Case
    {
        const char *name;
        QString program;
        QString folder;
        QString error;
    } cases[] = {
        {"no such program", QStringLiteral("/kein/solches/programm"), QString(),
         QStringLiteral("execve: ") + qt_error_string(ENOENT)},
        {"not on the search path", QStringLiteral("kein-solches-programm-58"), QString(),
         QStringLiteral("execve: ") + qt_error_string(ENOENT)},
        {"a folder", QStringLiteral("/tmp"), QString(), QStringLiteral("execve: ") + qt_error_string(EACCES)},
        {"no such folder", QStringLiteral("/bin/true"), QStringLiteral("/kein/solcher/ordner"),
         QStringLiteral("chdir: ") + qt_error_string(ENOENT)},
        {"no program", QString(), QString(), QStringLiteral("No program defined")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess::Options options;
        options.program = c.program;
        options.folder = c.folder;
        ChildProcess process(options);
        bool ended = false;
        QObject::connect(&process, &ChildProcess::ended, [&] { ended = true; });
        EXPECT_FALSE(awaitTask(process.start()));
        EXPECT_TRUE(ended);
        EXPECT_FALSE(process.isRunning());
        EXPECT_EQ(process.errorString(), c.error);
        EXPECT_EQ(awaitTask(process.finished()), ChildProcess::notStarted);
    }
    EXPECT_EQ(ChildProcess::runningGroups(), 0);
}

// The program starts in its folder with its environment, its own group,
// the default signal dispositions and nothing blocked, whatever this
// process ignores or blocks (also the two real-time signals the C library
// keeps for itself and refuses to set, which a process can inherit as
// ignored); its input is at its end unless it is fed.
TEST(ChildProcess, StartsCleanInItsFolderWithItsEnvironment)
{
    QTemporaryDir folder;
    IgnoredSignals ignored({SIGUSR1, 32, 33});
    EXPECT_TRUE(ignored.wereIgnored()) << "this process does not ignore them";
    sigset_t blocked, mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &mask);

    ChildProcess::Options options = shell(QStringLiteral(
        "pwd; echo \"$WERT\"; cat; ps -o pgid= -p $$ | tr -d ' '; ps -o ppid= -p $$ | tr -d ' '; "
        "grep -E '^Sig(Ign|Blk)' /proc/self/status"));
    options.folder = folder.path();
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment->insert(QStringLiteral("WERT"), QStringLiteral("ä b"));
    options.errors = ChildProcess::Errors::discarded;
    ChildProcess process(options);
    QStringList lines;
    process.onLine = [&](const QString &line) { lines << line; };
    const int status = awaitTask(process.run());

    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ignored.restore();
    EXPECT_EQ(status, 0);
    // Its group is led by the guard, its parent.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.at(2), lines.at(3));
    EXPECT_NE(lines.at(2), QString::number(::getpgrp()));
    lines.removeAt(3);
    lines.removeAt(2);
    EXPECT_EQ(lines, (QStringList{folder.path(), QStringLiteral("ä b"), QStringLiteral("SigBlk:\t0000000000000000"),
                                  QStringLiteral("SigIgn:\t0000000000000000")}));
}

// The program gets the standard descriptors and nothing else of this
// process: not the descriptors opened without close-on-exec either.
TEST(ChildProcess, InheritsOnlyTheStandardDescriptors)
{
    const int file = ::open("/dev/null", O_RDONLY);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_GE(file, 3);
    ASSERT_EQ(::fcntl(file, F_GETFD) & FD_CLOEXEC, 0);
    ChildProcess process(shell(QStringLiteral("ls /proc/$$/fd")));
    QStringList lines;
    process.onLine = [&](const QString &line) { lines << line; };
    EXPECT_EQ(awaitTask(process.run()), 0);
    ::close(file);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
}

// A program started from a worker thread keeps running when that thread
// ends; the object, moved to another thread, still sees its end.
TEST(ChildProcess, OutlivesTheWorkerThreadThatStartedIt)
{
    QThread *const here = QThread::currentThread();
    ChildProcess *process = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        process = new ChildProcess(shell(QStringLiteral("exec sleep 60")));
        if (!QCoro::waitFor(process->start()))
            return;
        process->moveToThread(here);
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    std::unique_ptr<ChildProcess> owned(process);
    ASSERT_TRUE(owned && owned->isRunning());
    const pid_t pid = pid_t(owned->processId());
    EXPECT_FALSE(Testing::runUntil([&] { return Testing::processGone(pid); }, 300)) << "ended with its thread";
    owned->stop();
    EXPECT_EQ(awaitTask(owned->finished()), ChildProcess::stoppedStatus);
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(pid); }, 2000));
}

// Destroyed on a thread whose event loop does not run, the object still
// ends the whole group (also what ignores SIGTERM) and its leader is reaped.
TEST(ChildProcess, DestroyedWithoutAnEventLoopItStillEndsAndReapsItsGroup)
{
    QTemporaryDir folder;
    pid_t leader = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ChildProcess process(shell(stubborn(folder)));
        // Started without waiting: the start is done when the call returns.
        QCoro::Task<bool> starting = process.start();
        if (!process.isRunning())
            return;
        while (!QFile::exists(folder.filePath(QStringLiteral("leader.pid"))))
            QThread::msleep(5);
        leader = ::getpgid(pid_t(process.processId()));
        while (!QFile::exists(folder.filePath(QStringLiteral("child.pid"))))
            QThread::msleep(5);
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    ASSERT_GT(leader, 0);
    const pid_t child = readPid(folder.filePath(QStringLiteral("child.pid")));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(child) && ::kill(leader, 0) != 0; }, 2000))
        << "left running or unreaped";
}

// What a leader that has ended left behind gets its SIGTERM and, ignoring
// it, its SIGKILL after the grace; until then the leader stays unreaped so
// that the group's number is nobody else's. Only groups with a process
// still running count as running.
TEST(ChildProcess, KeepsTheGroupsNumberUntilItsLastSignal)
{
    QTemporaryDir folder;
    const QString childFile = folder.filePath(QStringLiteral("child.pid"));
    ChildProcess process(shell(
        QStringLiteral("sh -c 'trap \"\" TERM; echo $$ > %1; while :; do sleep 1; done' >/dev/null 2>&1 & "
                       "while [ ! -s %1 ]; do :; done")
            .arg(childFile)));
    EXPECT_EQ(awaitTask(process.run()), 0);
    const pid_t child = readPid(childFile);
    ASSERT_GT(child, 0);
    const pid_t leader = ::getpgid(child);
    ASSERT_GT(leader, 0);
    EXPECT_EQ(::kill(leader, 0), 0) << "the leader was reaped while its group still ran";
    EXPECT_EQ(ChildProcess::runningGroups(), 1);
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(child) && ::kill(leader, 0) != 0; }, 2000));
    EXPECT_EQ(ChildProcess::runningGroups(), 0);

    // A program that ended alone is not running, even before anyone has
    // handled its end.
    ChildProcess done(shell(QStringLiteral("exit 0")));
    ASSERT_TRUE(awaitTask(done.start()));
    EXPECT_TRUE(Testing::runUntil([] { return ChildProcess::runningGroups() == 0; }, 2000));
    EXPECT_EQ(awaitTask(done.finished()), 0);
}

// Input larger than a pipe holds arrives whole; writing to a program that
// no longer reads loses the bytes and nothing else (no SIGPIPE here).
TEST(ChildProcess, FeedsLargeInputAndSurvivesAReaderThatLeft)
{
    ChildProcess::Options counting = shell(QStringLiteral("wc -c"));
    counting.input = true;
    ChildProcess counter(counting);
    QStringList counted;
    counter.onLine = [&](const QString &line) { counted << line.trimmed(); };
    ASSERT_TRUE(awaitTask(counter.start()));
    const QByteArray block(1000 * 1000, 'x');
    counter.write(block);
    counter.write(block);
    counter.closeInput();
    counter.write("zu spät");
    EXPECT_EQ(awaitTask(counter.finished()), 0);
    EXPECT_EQ(counted, QStringList{QStringLiteral("2000000")});

    ChildProcess::Options deaf = shell(QStringLiteral("exec 0<&-; echo zu; read -r a < /dev/null; sleep 0.2; echo fertig"));
    deaf.input = true;
    ChildProcess leaving(deaf);
    QStringList lines;
    leaving.onLine = [&](const QString &line) {
        lines << line;
        if (line == QStringLiteral("zu"))
            leaving.write(QByteArray(200 * 1000, 'y'));
    };
    EXPECT_EQ(awaitTask(leaving.run()), 0);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("zu"), QStringLiteral("fertig")}));
}

// Another part of the application that waits for any child cannot take the
// program's status; a program whose object is destroyed is reaped, not
// left a zombie.
TEST(ChildProcess, KeepsItsStatusFromOtherWaitersAndReapsWhatItLeaves)
{
    QTemporaryDir folder;
    const QString gate = folder.filePath(QStringLiteral("weiter"));
    ChildProcess process(shell(QStringLiteral("while [ ! -e %1 ]; do sleep 0.01; done; exit 7").arg(gate)));
    ASSERT_TRUE(awaitTask(process.start()));
    const pid_t group = ::getpgid(pid_t(process.processId()));
    QFile(gate).open(QIODevice::WriteOnly);
    // The program ends meanwhile, and its group's leader is reaped here once
    // its end is handled; a wait for any child then finds nothing to take.
    ASSERT_TRUE(Testing::runUntil([&] { return ::kill(group, 0) != 0; }, 10000));
    int ignored = 0;
    EXPECT_EQ(::waitpid(-1, &ignored, WNOHANG), -1);
    EXPECT_EQ(awaitTask(process.finished()), 7);

    auto sleeper = std::make_unique<ChildProcess>(shell(QStringLiteral("exec sleep 60")));
    ASSERT_TRUE(awaitTask(sleeper->start()));
    const pid_t pid = pid_t(sleeper->processId());
    sleeper.reset();
    EXPECT_TRUE(Testing::runUntil([&] { return ::kill(pid, 0) != 0; }, 2000)) << "left unreaped";
    EXPECT_TRUE(Testing::runUntil([] { return ChildProcess::runningGroups() == 0; }, 2000));
}

// Run as a helper process by the next test: starts a program that leaves a
// grandchild and waits to be killed.
TEST(ChildProcessOwner, StartsAGrandchildAndWaits)
{
    const QString file = qEnvironmentVariable("RAVELSUND_GRANDCHILD_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the helper of AKilledOwnerLeavesNoGrandchild";
    ChildProcess process(shell(QStringLiteral("sh -c 'echo $$ > %1.tmp; mv %1.tmp %1; exec sleep 60' & wait").arg(file)));
    ASSERT_TRUE(awaitTask(process.start()));
    awaitTask(process.finished());
}

// An application killed with SIGKILL runs no code of its own any more: the
// whole group it started still ends, also a grandchild the program started,
// whatever signals the owner's parent ignored.
TEST(ChildProcess, AKilledOwnerLeavesNoGrandchild)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("grandchild.pid"));
    IgnoredSignals ignored({SIGUSR1, SIGHUP, 32, 33});
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RAVELSUND_GRANDCHILD_FILE"), file);
    // The helper runs its one test, whatever shard this run is.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    owner.setProcessEnvironment(environment);
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ChildProcessOwner.StartsAGrandchildAndWaits")});
    ASSERT_TRUE(owner.waitForStarted());
    ignored.restore();
    const pid_t grandchild = readPid(file);
    ASSERT_GT(grandchild, 0);
    ::kill(pid_t(owner.processId()), SIGKILL);
    owner.waitForFinished();
    EXPECT_TRUE(Testing::runUntil([&] { return Testing::processGone(grandchild); }, 2000))
        << "the grandchild outlived its owner";
    if (!Testing::processGone(grandchild))
        ::kill(grandchild, SIGKILL);
}

#include "Tooling/ChildProcess.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

// The groups this process started and has not seen end; any thread.
QMutex groupsLock;
QSet<pid_t> &groups()
{
    static QSet<pid_t> all;
    return all;
}

void remember(pid_t group)
{
    const QMutexLocker locker(&groupsLock);
    groups().insert(group);
}

void forget(pid_t group)
{
    const QMutexLocker locker(&groupsLock);
    groups().remove(group);
}

bool groupExists(pid_t group)
{
    return ::kill(-group, 0) == 0;
}

// SIGTERM to the group now, SIGKILL to whatever is left of it after the
// grace (a group whose members are gone answers ESRCH). The group's number
// stays the leader's as long as any member lives, so it cannot be reused
// meanwhile for a group of someone else while ours still has members.
void endGroup(pid_t group)
{
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    QTimer::singleShot(ChildProcess::grace, [group] {
        ::kill(-group, SIGKILL);
        forget(group);
    });
}

} // namespace

ChildProcess::ChildProcess(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_output(m_options.lineBound), m_errorOutput(m_options.lineBound)
{
}

ChildProcess::~ChildProcess()
{
    m_onStop.reset();
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            endGroup(pid_t(m_group));
            // The leader gets SIGKILL at once, so that the QProcess can go
            // without waiting; the rest of the group has its grace.
            m_process->kill();
            m_process->waitForFinished(100);
        }
    }
}

QCoro::Task<bool> ChildProcess::start(std::stop_token stop)
{
    if (m_process || m_ended)
        co_return m_started;
    if (stop.stop_requested() || m_stopPending) {
        m_stopped = true;
        m_ended = true;
        m_status = stoppedStatus;
        emit ended();
        co_return false;
    }
    m_process = std::make_unique<QProcess>();
    QProcess *process = m_process.get();
    process->setProgram(m_options.program);
    process->setArguments(m_options.arguments);
    if (!m_options.folder.isEmpty())
        process->setWorkingDirectory(m_options.folder);
    process->setProcessEnvironment(m_options.environment.value_or(QProcessEnvironment::systemEnvironment()));
    if (!m_options.input)
        process->setStandardInputFile(QProcess::nullDevice());
    switch (m_options.errors) {
    case Errors::merged:
        process->setProcessChannelMode(QProcess::MergedChannels);
        break;
    case Errors::separate:
        process->setProcessChannelMode(QProcess::SeparateChannels);
        break;
    case Errors::discarded:
        process->setStandardErrorFile(QProcess::nullDevice());
        break;
    }
    // The program leads a group of its own, so a stop reaches what it
    // started; it gets SIGKILL should this process end without stopping it
    // (or have ended already while it was being started).
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { read(false); });
    connect(process, &QProcess::readyReadStandardError, this, [this] { read(true); });
    connect(process, &QProcess::finished, this, [this] { endedNow(); });

    process->start();
    // The exec handshake is awaited, not waited for: a start that fails (no
    // program, no folder) reports through the event loop like a started one.
    while (process->state() == QProcess::Starting)
        co_await qCoro(process, &QProcess::stateChanged);
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        m_ended = true;
        m_status = notStarted;
        emit ended();
        co_return false;
    }
    m_started = true;
    // The leader's PID is its group's; it stays valid for the group after
    // the leader itself has ended.
    m_group = process->processId();
    if (m_group > 0)
        remember(pid_t(m_group));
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
    // Awaited from named tasks: the compiler destroys temporaries of an
    // awaited expression twice.
    QCoro::Task<bool> starting = start(std::move(stop));
    if (!co_await std::move(starting))
        co_return m_status;
    QCoro::Task<int> ending = finished();
    co_return co_await std::move(ending);
}

void ChildProcess::write(const QByteArray &bytes)
{
    if (m_process && m_process->state() == QProcess::Running)
        m_process->write(bytes);
}

void ChildProcess::closeInput()
{
    if (m_process)
        m_process->closeWriteChannel();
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
    endGroup(pid_t(m_group));
}

bool ChildProcess::isRunning() const
{
    return m_started && !m_ended;
}

qint64 ChildProcess::processId() const
{
    return m_group;
}

QString ChildProcess::errorString() const
{
    return m_process ? m_process->errorString() : QString();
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

void ChildProcess::read(bool errors)
{
    if (!m_process || (errors && m_options.errors != Errors::separate))
        return;
    const QByteArray bytes = errors ? m_process->readAllStandardError() : m_process->readAllStandardOutput();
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
    if (m_ended)
        return;
    read(false);
    read(true);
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
    // Ended by a signal, which QProcess does not name: reported as a shell
    // reports a command ended by SIGTERM.
    m_status = m_stopped || m_process->exitStatus() == QProcess::CrashExit ? stoppedStatus : m_process->exitCode();
    m_ended = true;
    m_onStop.reset();
    // What the leader left running in its group ends with it; a stopped
    // group is already on its way out.
    if (!m_stopped && m_group > 0) {
        if (groupExists(pid_t(m_group)))
            endGroup(pid_t(m_group));
        else
            forget(pid_t(m_group));
    }
    emit ended();
}

int ChildProcess::runningGroups()
{
    const QMutexLocker locker(&groupsLock);
    int count = 0;
    for (const pid_t group : std::as_const(groups()))
        if (groupExists(group))
            ++count;
    return count;
}

void ChildProcess::endAll(std::chrono::milliseconds limit)
{
    QList<pid_t> all;
    {
        const QMutexLocker locker(&groupsLock);
        all = groups().values();
        groups().clear();
    }
    if (all.isEmpty())
        return;
    for (const pid_t group : all)
        ::kill(-group, SIGTERM);
    const QDeadlineTimer deadline(std::min<std::chrono::milliseconds>(limit, grace));
    const auto anyLeft = [&all] {
        for (const pid_t group : all)
            if (groupExists(group))
                return true;
        return false;
    };
    while (anyLeft() && !deadline.hasExpired())
        QThread::msleep(10);
    for (const pid_t group : all)
        ::kill(-group, SIGKILL);
}

} // namespace Ravelsund

#pragma once

#include "Tooling/LineSplitter.h"

#include <QCoroTask>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <sys/types.h>

class QSocketNotifier;

namespace Ravelsund {

// The one way the application starts another program. The program runs in
// a process group of its own, led by a small guard program of ours
// (ravelsund-guard) that takes in whatever the program leaves behind and
// sends SIGKILL to the whole group should the application end without ending
// it, also when the application is killed; it starts without blocking the calling thread and
// without a copy of the application's memory (no fork: the start costs the
// same in a large process and leaves its pages unshared); a stop
// (stop(), the stop token, or destroying the object) sends SIGTERM to the
// whole group and SIGKILL to what is left of it after a short grace; its
// output arrives as lines, each bounded, and the last lines are kept.
//
// Lives on the thread that starts it (the GUI thread in the application),
// or the one it is moved to; callbacks run there. The program does not
// depend on that thread: it outlives a worker thread that started it, and
// the object may be destroyed where no event loop runs.
class ChildProcess : public QObject
{
    Q_OBJECT

public:
    // Where the error output goes: into the output's lines, into lines of
    // its own (onErrorLine), or nowhere.
    enum class Errors { merged, separate, discarded };

    struct Options
    {
        QString program;
        QStringList arguments;
        QString folder;
        std::optional<QProcessEnvironment> environment; // the application's own when empty
        Errors errors = Errors::merged;
        // Whether the program reads what write() sends; else its input is
        // at its end from the start.
        bool input = false;
        qsizetype lineBound = LineSplitter::defaultBound;
        qsizetype keptLines = 300;
    };

    // The status of a program ended by a stop or by a signal, as a shell
    // reports one ended by SIGTERM.
    static constexpr int stoppedStatus = 128 + 15;
    // The status of a program that could not start.
    static constexpr int notStarted = -1;
    // How long a stopped group has to end before it gets SIGKILL.
    static constexpr std::chrono::milliseconds grace{500};

    explicit ChildProcess(Options options, QObject *parent = nullptr);
    // Ends a running group: SIGTERM, and SIGKILL after the grace.
    ~ChildProcess() override;

    // Every line of the output (and of the error output when merged), as it
    // arrives, without its line end.
    std::function<void(const QString &line)> onLine;
    // When set, the output's bytes as they come instead of lines (for a
    // reader with rules of its own, which then bounds its lines itself).
    std::function<void(const QByteArray &bytes)> onOutput;
    // Every line of the error output when it is kept separate.
    std::function<void(const QString &line)> onErrorLine;

    // Starts the program; true once it runs, false when it could not start
    // (errorString() says why) or a stop came first. A stop requested on
    // the token ends the group at once, also later.
    QCoro::Task<bool> start(std::stop_token stop = {});
    // Waits for the program's end and gives its status: its exit code,
    // stoppedStatus after a stop or a signal, notStarted when it never ran.
    // Every output line has been delivered when it returns.
    QCoro::Task<int> finished();
    // start() and finished() in one.
    QCoro::Task<int> run(std::stop_token stop = {});

    // Sends bytes to the program's input (Options::input).
    void write(const QByteArray &bytes);
    void closeInput();
    // SIGTERM to the group now, SIGKILL after the grace; asked before the
    // program runs, it starts nothing or ends it as soon as it runs.
    void stop();

    bool isRunning() const;
    bool wasStopped() const { return m_stopped; }
    qint64 processId() const;
    QString errorString() const;
    // The last lines of the output (Options::keptLines of them), error lines
    // included.
    QStringList lastLines() const;

    // Process groups started of which a process still runs (a leader that
    // has ended does not count, reaped or not); any thread.
    static int runningGroups();
    // Ends every group still there: SIGTERM, then SIGKILL after the grace
    // or when limit passes, whichever is first; returns at once when none
    // runs. For the application's end.
    static void endAll(std::chrono::milliseconds limit);

signals:
    void ended();

private:
    bool spawn();
    void read(bool errors);
    void deliver(bool errors, const QByteArray &bytes);
    void writeInput();
    void closeChannel(int &fd, std::unique_ptr<QSocketNotifier> &notifier);
    void keep(const QString &line);
    void endedNow();

    Options m_options;
    // The program's process, its group (the guard's PID) and the
    // descriptors this side holds: the guard's reports (the program's start
    // and end), the output, the error output when kept separate, and the
    // input. The guard itself is the keeper's.
    pid_t m_pid = 0;
    pid_t m_group = 0;
    int m_reportFd = -1;
    int m_outputFd = -1;
    int m_errorFd = -1;
    int m_inputFd = -1;
    std::unique_ptr<QSocketNotifier> m_reportNotifier;
    std::unique_ptr<QSocketNotifier> m_outputNotifier;
    std::unique_ptr<QSocketNotifier> m_errorNotifier;
    std::unique_ptr<QSocketNotifier> m_inputNotifier;
    QByteArray m_pendingInput;
    bool m_closeInputPending = false;
    QString m_errorString;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_onStop;
    LineSplitter m_output;
    LineSplitter m_errorOutput;
    std::deque<QString> m_lastLines;
    bool m_spawned = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_stopped = false;
    bool m_stopPending = false;
    int m_status = notStarted;
};

} // namespace Ravelsund

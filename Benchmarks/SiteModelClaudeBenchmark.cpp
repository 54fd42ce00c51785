// The assistant's latency and the conversation's snapshot on a large site:
// from send to the first live text with stand-ins that answer at once (the
// command-line program and, on a reused connection, the ACP agent), and the
// snapshot of the first prompt on a site of 5,000 entries with the longest
// pause of the event loop while it is taken and compared.
#include "Assistant/ACPBackend.h"
#include "Assistant/AssistantBackend.h"
#include "Assistant/ClaudeSession.h"
#include "Assistant/ContentSnapshot.h"
#include "Foundation/ShellQuote.h"
#include "GeneratedSite.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

// Replaces the whole permission set, so only the owner may read, write and execute the file;
// without the execute bit the scripts written here could not be started by their path.
void writeProgram(const QString &path, const QString &text)
{
    GeneratedSite::write(path, text);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs the event loop until done() or the limit.
void spin(const std::function<bool()> &done, int limitMs = 60000)
{
    // done() is asked before events are handled, so a condition already met returns at once.
    // Reaching the limit returns just as quietly: a caller sees it only in its own flags.
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Measures the longest gap between ticks of a 1 ms timer.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_clock.start();
        // A tick can arrive only while the event loop runs, so work that blocks the loop for 40 ms
        // shows up as a gap of about 40. restart() returns the milliseconds since the last tick
        // and begins the next gap in one step. The first gap counts from construction.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_timer.start(1);
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// A backend that ends at once.
class QuietBackend : public AssistantBackend
{
public:
    // Finishes without emitting an event, which leaves the session's own work around a prompt as
    // what is measured.
    QCoro::Task<> run(QString, AssistantContext, Emit) override { co_return; }
    void cancel() override {}
    void reset() override {}
};

void CLIFirstLiveText(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    QDir().mkpath(dir.filePath(".local/bin"));
    QFile::link(QStringLiteral(RAVELSUND_FIXTURES_DIR "/Assistant/claude-standin.mjs"),
                dir.filePath(".local/bin/claude"));
    QSettings().setValue("claude.backend", "cli");
    const QString site = dir.filePath("site");
    GeneratedSite::write(site + "/astro.config.mjs", "export default {};\n");
    ClaudeSession session;
    bool located = false;
    // The lambda is a coroutine and reaches its captures through the closure object, so the
    // closure needs a name and must outlive every suspension. Calling a temporary lambda would
    // leave the captures dangling after the first one.
    auto body1 = [&]() -> QCoro::Task<> {
        QCoro::Task<> locating = session.locate();
        co_await std::move(locating);
        located = true;
    };
    QCoro::Task<> task1 = body1();
    spin([&] { return located; });
    for (auto _ : state) {
        // Runs before the clock starts, so resetting is not part of the latency.
        session.reset();
        bool live = false;
        bool ended = false;
        const auto connection = QObject::connect(&session, &ClaudeSession::liveTextChanged, [&] { live = true; });
        QElapsedTimer clock;
        clock.start();
        auto body2 = [&]() -> QCoro::Task<> {
            QCoro::Task<> sending =
                session.send("hallo", std::nullopt, site, ClaudeScope::site(), "", "", std::nullopt);
            co_await std::move(sending);
            ended = true;
        };
        QCoro::Task<> task2 = body2();
        spin([&] { return live; });
        // Manual time is given in seconds: 12,000,000 ns become 0.012. Only the span up to the
        // first live text counts.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        // The rest of the answer is waited for off the record, because the coroutine still writes
        // to this round's locals and the next round resets the session.
        spin([&] { return ended; });
        // The session outlives the round, but the slot refers to this round's flag.
        QObject::disconnect(connection);
    }
    QSettings().remove("claude.backend");
    qputenv("HOME", oldHome);
}
BENCHMARK(CLIFirstLiveText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void ACPFirstLiveTextOnAReusedConnection(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString bin = root + "/bin";
    const QString agent = root + "/agent";
    const QString node = QStandardPaths::findExecutable("node");
    // Answers --version from the shell without starting Node and hands everything else to the real
    // one. That one is written as the path found before the search path is changed, so the wrapper
    // does not call itself.
    writeProgram(bin + "/node", "#!/bin/sh\nif [ \"$1\" = --version ]; then echo v22.1.0; exit 0; fi\nexec " +
                                    shellQuoted(node) + " \"$@\"\n");
    writeProgram(agent + "/node_modules/.bin/claude-agent-acp",
                 "#!/bin/sh\nexec node " + shellQuoted(QStringLiteral(RAVELSUND_FIXTURES_DIR "/Assistant/acp-agent/agent.mjs")) +
                     "\n");
    QFile::copy(QStringLiteral(RAVELSUND_SOURCE_DIR "/Sources/RavelsundDuvadid/Assistant/Agent/package-lock.json"),
                agent + "/package-lock.json");
    qputenv("RAVELSUND_TEST_PATH", bin.toUtf8());
    QSettings().setValue("claude.agentFolder", agent);
    GeneratedSite::write(root + "/site/astro.config.mjs", "export default {};\n");

    ACPBackend backend([]() -> QCoro::Task<bool> { co_return false; });
    AssistantContext context;
    context.root = root + "/site";
    // Sends one prompt, waits until it has ended and stores the seconds to its first text. Without
    // any text the caller's value stays as it was, here 0.
    const auto prompt = [&](double *firstText) {
        bool live = false;
        bool ended = false;
        QElapsedTimer clock;
        clock.start();
        auto body3 = [&]() -> QCoro::Task<> {
            try {
                QCoro::Task<> running = backend.run("hallo", context, [&](const ClaudeEvent &event) {
                    // An answer may bring many deltas; the flag keeps the time of the first.
                    if (!live && event.is<ClaudeEvent::TextDelta>()) {
                        live = true;
                        *firstText = clock.nsecsElapsed() / 1e9;
                    }
                });
                // An exception is caught here so that the flag below is still set; otherwise the
                // wait would run to its full limit.
                co_await std::move(running);
            } catch (const std::exception &error) {
                qWarning("%s", error.what());
            }
            ended = true;
        };
        QCoro::Task<> task3 = body3();
        spin([&] { return ended; });
    };
    double start = 0;
    // One prompt ahead of the loop bears the agent's start and is reported on its own, so the
    // measured rounds find the connection already open.
    prompt(&start);
    state.counters["first_prompt_with_agent_start_ms"] = start * 1000;
    for (auto _ : state) {
        double seconds = 0;
        prompt(&seconds);
        state.SetIterationTime(seconds);
    }
    backend.reset();
    qunsetenv("RAVELSUND_TEST_PATH");
}
BENCHMARK(ACPFirstLiveTextOnAReusedConnection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

QString entryText(int i)
{
    // The sentence has 59 characters, so 20 repeats give 1,180 and a whole entry comes to about
    // 1.25 KB, or some 6 MB for 5,000 entries.
    return QStringLiteral("---\ntitle: Beitrag %1\ndate: 2024-01-01\nauthor: anna\ntags: [a, b]\n---\n\n")
               .arg(i) +
           QStringLiteral("Ein Absatz mit etwas Text, damit die Datei nicht leer ist. ").repeated(20) + u'\n';
}

void SnapshotOfALargeSite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString site = GeneratedSite::create(dir.filePath("site"), {}, 5000, entryText);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const ContentSnapshot snapshot = ContentSnapshot::capture(site, QString());
        const double capture = clock.nsecsElapsed() / 1e6;
        // Restarted so that the comparison is timed without the capture. The counters are
        // overwritten each round and show the last one.
        clock.restart();
        const ContentSnapshot::Changes changes = snapshot.changes();
        benchmark::DoNotOptimize(changes);
        state.counters["capture_ms"] = capture;
        state.counters["compare_ms"] = clock.nsecsElapsed() / 1e6;
        qint64 bytes = 0;
        // An estimate, not a measurement: two bytes per UTF-16 unit of the key, the text's size if
        // one is kept, and a flat 64 per file. A 30-character key with a text of 1,250 gives 60 +
        // 1,250 + 64 = 1,374.
        for (const auto &[key, stored] : snapshot.files())
            bytes += key.size() * 2 + (stored.text ? stored.text->size() : 0) + 64;
        state.counters["snapshot_MB"] = bytes / 1e6;
        state.counters["files"] = snapshot.files().size();
    }
}
BENCHMARK(SnapshotOfALargeSite)->Unit(benchmark::kMillisecond)->Iterations(3);

void FirstPromptKeepsTheLoopTicking(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString site = GeneratedSite::create(dir.filePath("site"), {}, 5000, entryText);
    for (auto _ : state) {
        // A new session each round makes every prompt a first one.
        ClaudeSession session;
        session.setBackendFactory([](AssistantBackendKind) { return std::make_unique<QuietBackend>(); });
        // Created after the session is set up, so the gaps cover the sending alone.
        LoopWatch watch;
        bool ended = false;
        auto body4 = [&]() -> QCoro::Task<> {
            QCoro::Task<> sending =
                session.send("hallo", std::nullopt, site, ClaudeScope::site(), "", "", std::nullopt);
            co_await std::move(sending);
            ended = true;
        };
        QCoro::Task<> task4 = body4();
        spin([&] { return ended; });
        state.counters["longest_loop_gap_ms"] = watch.longest();
    }
}
BENCHMARK(FirstPromptKeepsTheLoopTicking)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

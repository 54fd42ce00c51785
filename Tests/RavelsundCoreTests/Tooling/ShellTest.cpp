#include "Foundation/ShellQuote.h"
#include "Tooling/Shell.h"
#include "Support/AwaitTask.h"
#include "Support/ProcessGone.h"

#include <QCoroTimer>
#include <QFile>
#include <QTest>

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

struct ShellRun
{
    int status = 0;
    QStringList lines;
};

ShellRun run(const QString &command, const QString &folder = QDir::tempPath())
{
    ShellRun result;
    result.status = awaitTask(Shell::run(command, folder, [&](const QString &line) { result.lines << line; }));
    return result;
}

TEST(Shell, EchoesTheCommandThenDeliversCleanedLines)
{
    struct Case
    {
        const char *command;
        QStringList lines;
    } cases[] = {
        // CR LF and a last line without terminator.
        {R"(printf 'eins\r\nzwei')", {"eins", "zwei"}},
        // What a progress display overwrote at column 1 is dropped.
        {R"(printf '50%%\033[1G75%%\n')", {"75%"}},
        {R"(printf '\033[2K\033[1A\n')", {}},
        // Colours go, blanks and tabs at both ends go, empty lines go.
        {R"(printf '\033[32mgrün\033[0m\n  \t \n\t mitte  \n')", {"grün", "mitte"}},
        // The error stream arrives in writing order.
        {R"(echo a; echo b >&2; echo c)", {"a", "b", "c"}},
        // Standard input is at its end at once.
        {R"(cat; echo fertig)", {"fertig"}},
    };
    for (const Case &c : cases) {
        const ShellRun result = run(QString::fromUtf8(c.command));
        QStringList expected{QStringLiteral("$ ") + QString::fromUtf8(c.command)};
        expected << c.lines;
        EXPECT_EQ(result.lines, expected) << c.command;
        EXPECT_EQ(result.status, 0) << c.command;
    }
}

TEST(Shell, ReturnsTheExitStatus)
{
    EXPECT_EQ(run("exit 3").status, 3);
    EXPECT_EQ(run("kein-solches-programm-xyz").status, 127);
}

TEST(Shell, SetsItsFourVariablesAndKeepsTheRest)
{
    qputenv("CI", "0");
    qputenv("FORCE_COLOR", "3");
    qputenv("RAVELSUND_SHELL_PROBE", "bleibt");
    const ShellRun result = run(R"(echo "$CI $NO_COLOR $ASTRO_TELEMETRY_DISABLED $FORCE_COLOR $RAVELSUND_SHELL_PROBE")");
    qunsetenv("CI");
    qunsetenv("FORCE_COLOR");
    qunsetenv("RAVELSUND_SHELL_PROBE");
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(result.lines[1], "1 1 1 0 bleibt");
}

TEST(Shell, ReportsAStartThatFails)
{
    const ShellRun result = run("echo nie", "/kein/solcher/ordner");
    EXPECT_EQ(result.status, -1);
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(result.lines[0], "$ echo nie");
    EXPECT_TRUE(result.lines[1].startsWith("Start fehlgeschlagen: ")) << result.lines[1].toStdString();
}

TEST(Shell, OutputLeavesOutTheEcho)
{
    const auto [status, text] = awaitTask(Shell::output("echo eins; echo zwei; exit 4", QDir::tempPath()));
    EXPECT_EQ(status, 4);
    EXPECT_EQ(text, "eins\nzwei");
}

TEST(ShellLineSplitter, KeepsPairsAndCharactersSplitBetweenReads)
{
    Shell::LineSplitter splitter;
    QStringList lines;
    const auto add = [&](QString line) { lines << line; };
    const QByteArray umlaut = QStringLiteral("ü").toUtf8();
    splitter.feed("a\r", add);
    splitter.feed("\nb" + umlaut.left(1), add);
    splitter.feed(umlaut.mid(1) + "\n\n\xff", add);
    splitter.finish(add);
    EXPECT_EQ(lines, (QStringList{"a", "bü", "", QString(QChar(0xFFFD))}));
}

TEST(Shell, AQuotedValueReachesTheCommandUnchanged)
{
    QTemporaryDir folder;
    const QString odd = "O'Brien $HOME `x` \"y\"";
    const auto [status, text] = awaitTask(Shell::output("printf %s " + shellQuoted(odd), folder.path()));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, odd);
}

// A stop ends the whole process group at once: the shell and what it
// started in the background, which would otherwise outlive it.
TEST(Shell, AStopEndsTheShellAndEverythingItStarted)
{
    QTemporaryDir folder;
    const QString pids = folder.filePath("pids");
    std::stop_source stop;
    std::optional<int> status;
    QStringList lines;
    const auto started = [&]() -> QCoro::Task<> {
        status = co_await Shell::run("sleep 60 & echo $! > pids.tmp; echo $$ >> pids.tmp; mv pids.tmp pids; wait",
                                     folder.path(), [&](const QString &line) { lines << line; }, stop.get_token());
    };
    Testing::awaitTask([&]() -> QCoro::Task<> {
        auto running = started();
        // The coroutine runs up to its first wait; the rest happens in the loop.
        while (!QFile::exists(pids))
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        QFile file(pids);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> ids = file.readAll().split('\n');
        const pid_t background = ids.value(0).toInt();
        const pid_t shell = ids.value(1).toInt();
        EXPECT_FALSE(Testing::processGone(background));
        stop.request_stop();
        co_await std::move(running);
        EXPECT_EQ(status, Shell::stoppedStatus);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Testing::processGone(background) && Testing::processGone(shell); },
                                    1000))
            << "a process of the stopped group is still running";
    }());
}

TEST(Shell, AStopRequestedBeforeTheStartRunsNothing)
{
    QTemporaryDir folder;
    std::stop_source stop;
    stop.request_stop();
    QStringList lines;
    const int status = awaitTask(Shell::run("touch gelaufen", folder.path(),
                                            [&](const QString &line) { lines << line; }, stop.get_token()));
    EXPECT_EQ(status, Shell::stoppedStatus);
    EXPECT_EQ(lines, QStringList{"$ touch gelaufen"});
    EXPECT_FALSE(QFile::exists(folder.filePath("gelaufen")));
}

} // namespace

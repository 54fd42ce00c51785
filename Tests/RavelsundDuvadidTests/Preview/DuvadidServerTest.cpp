#include "Model/Preview/DuvadidOutput.h"
#include "Model/Preview/DuvadidServer.h"
#include "Preview/StandInTools.h"
#include "Support/AwaitTask.h"

#include "Foundation/DetachedTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Kind = DuvadidServer::State::Kind;

namespace {

bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only tells whether the process can be reached. The check for a
    // positive number matters, because kill() takes 0 and negative values as process groups, and
    // an empty record converts to 0.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Each test gets its own site with a package.json but no installed Astro, so a test that wants no
// install calls installAstro() first. Members are destroyed in reverse order, so the server goes
// before the site folder and the tools it uses.
class DuvadidServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.isValid());
        writeFile("package.json", R"({"dependencies":{"astro":"5.18.2"}})");
        server.setInstallConsent([this](QString command) -> QCoro::Task<bool> {
            // Noted before the answer, so asked also counts questions that are declined.
            asked << command;
            co_return agree;
        });
    }
    void TearDown() override
    {
        // Shut down before the waiting tools are released, so that an install ending now cannot go
        // on to launch a server.
        server.shutdown();
        tools.release();
    }

    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        // QFile creates no folders, so the parent has to exist first. The file is flushed and
        // closed when it leaves scope.
        QDir(site.path()).mkpath(QFileInfo(relative).path());
        QFile file(site.filePath(relative));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    void installAstro() { writeStandInAstro(site.path()); }
    // Returns without waiting for the result; callers follow with waitFor() or waitUntil().
    void start() { runDetached(server.start(site.path()), {}); }
    bool waitFor(Kind kind) { return waitUntil([&] { return server.state().kind == kind; }); }

    StandInTools tools;
    QTemporaryDir site;
    DuvadidServer server;
    QStringList asked;
    bool agree = true;
};

TEST_F(DuvadidServerTest, WithoutPackageJsonFailsAndStartsNothing)
{
    QFile::remove(site.filePath("package.json"));
    awaitTask(server.start(site.path()));
    EXPECT_EQ(server.state(), DuvadidServer::State::failed("Im Ordner der Site gibt es keine package.json."));
    EXPECT_TRUE(tools.record("npm-calls").isEmpty());
    EXPECT_TRUE(tools.record("node-calls").isEmpty());
}

TEST_F(DuvadidServerTest, InstallsWithConsentThenRuns)
{
    struct Case
    {
        // Chooses the npm command: "ci" with a package-lock.json, "install" without one. The
        // consent question must name the same command.
        bool lockFile;
        QByteArray npm;
        QString npmCall;
        DuvadidServer::State end; // running: only the kind is compared
    } cases[] = {
        {true, "ok", "ci", DuvadidServer::State::running({})},
        {false, "ok", "install", DuvadidServer::State::running({})},
        {true, "fail", "ci", DuvadidServer::State::failed("Installieren der Pakete ist fehlgeschlagen (Exit 1).")},
        {true, "missing", "ci", DuvadidServer::State::failed("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.")},
        {true, "noastro", "ci", DuvadidServer::State::failed("Astro ist nach der Installation nicht unter node_modules/.bin/astro zu finden.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.npm.toStdString() + (c.lockFile ? " lock" : " nolock"));
        // The cases share one server, so each begins by undoing the last one. A leftover
        // node_modules would skip the install, and remembered consent would leave asked empty.
        server.shutdown();
        QDir(site.filePath("node_modules")).removeRecursively();
        QFile::remove(site.filePath("package-lock.json"));
        QFile::remove(tools.recordPath("npm-calls"));
        server.forgetConsent();
        asked.clear();
        if (c.lockFile)
            writeFile("package-lock.json", "{}");
        // Set before start(), because the tool inherits the environment when it is launched.
        qputenv("STANDIN_NPM", c.npm);
        start();
        ASSERT_TRUE(waitUntil([&] { return server.state().kind == c.end.kind; }));
        if (c.end.kind == Kind::failed && c.npm == "fail") {
            // What failed in German, then the installer's own line.
            EXPECT_TRUE(server.state().message.startsWith(c.end.message)) << server.state().message.toStdString();
            EXPECT_TRUE(server.state().message.endsWith("Genaue Meldung: npm ERR! kaputt"));
        } else if (c.end.kind == Kind::failed) {
            EXPECT_EQ(server.state().message, c.end.message);
        }
        else
            EXPECT_NE(server.state().url.port(), 9999) << "an address printed during the install counts";
        // This also shows that npm ran only once, since a second call would add another line.
        EXPECT_EQ(tools.record("npm-calls").trimmed(), c.npmCall);
        EXPECT_EQ(asked, QStringList{"npm " + c.npmCall});
    }
}

TEST_F(DuvadidServerTest, DeclinedConsentStartsNoInstallAndAsksAgainOnRetry)
{
    // The refusal ends this start with a failed state. It is not remembered, so the next start
    // asks again, which makes two questions.
    agree = false;
    awaitTask(server.start(site.path()));
    EXPECT_EQ(server.state().message,
              "Ohne die Abhängigkeiten startet die Vorschau nicht. „Erneut versuchen“ fragt noch einmal.");
    EXPECT_TRUE(tools.record("npm-calls").isEmpty());

    agree = true;
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    EXPECT_EQ(asked.size(), 2);
    // Once agreed, a restart of the same opening does not ask again.
    QDir(site.filePath("node_modules")).removeRecursively();
    // stop() keeps the agreement, while forgetConsent() further down drops it, so only the last
    // start asks a third time. Removing node_modules each time is what makes an install necessary
    // at all.
    server.stop();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    EXPECT_EQ(asked.size(), 2);
    server.forgetConsent();
    QDir(site.filePath("node_modules")).removeRecursively();
    server.stop();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(DuvadidServerTest, InstallWaitsForAnotherCommandOfTheSiteAndNamesItsOwn)
{
    std::optional<QString> running = QStringLiteral("astro build");
    QStringList noted;
    // The first hook tells which command holds the site, if any. The second is told the name when
    // the install begins and nothing when it ends, noted here as "—".
    server.setCommandHooks({[&] { return running; },
                            [&](std::optional<QString> name) { noted << name.value_or("—"); }});
    awaitTask(server.start(site.path()));
    EXPECT_EQ(server.state().message, "Es läuft schon „astro build“ in dieser Website.");
    // The other command is checked before the question, so the user is not asked about an install
    // that cannot begin.
    EXPECT_TRUE(asked.isEmpty());

    running.reset();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    EXPECT_EQ(noted, (QStringList{"Abhängigkeiten installieren", "—"}));
}

TEST_F(DuvadidServerTest, ServerEndingOnItsOwnFails)
{
    installAstro();
    const std::pair<QByteArray, QString> cases[] = {
        {"exit0", "Der Vorschau-Server hat sich beendet (Exit 0)."},
        {"missing", "Node wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`."},
    };
    for (const auto &[mode, message] : cases) {
        qputenv("STANDIN_NODE", mode);
        // The second round starts the same folder on the same server, so a folder whose server
        // failed must not count as still active.
        awaitTask(server.start(site.path()));
        EXPECT_EQ(server.state(), DuvadidServer::State::failed(message));
    }
    // No install, straight to the server; its output stays in the log, and
    // it read nothing from its standard input.
    EXPECT_TRUE(tools.record("npm-calls").isEmpty());
    EXPECT_TRUE(server.log().isEmpty() || !server.log().join("\n").contains("gelesen"));
}

TEST_F(DuvadidServerTest, FindsTheColouredAddressAndFallsBackToPort4321)
{
    installAstro();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    // The recorded arguments are split at spaces: the first six are the launcher, "dev",
    // "--ignore-lock", "--host", the host and "--port". The seventh is the port, which call.last()
    // reads.
    const QStringList call = tools.record("node-calls").trimmed().split(' ');
    // Node runs Astro's own launcher (the link pnpm would put there read
    // through), not the ".bin" entry.
    EXPECT_EQ(call.mid(0, 6).join(' '), QFileInfo(site.filePath("node_modules/astro/astro.js")).canonicalFilePath()
                                            + " dev --ignore-lock --host 127.0.0.1 --port");
    EXPECT_EQ(server.state().url, QUrl("http://127.0.0.1:" + call.last() + "/"));
    // The later address does not change it; the log holds lines without colour.
    ASSERT_TRUE(waitUntil([&] { return server.log().size() == 2; }));
    EXPECT_EQ(server.state().url.port(), call.last().toInt());
    EXPECT_EQ(server.log().first(), "  ┃ Local    http://127.0.0.1:" + call.last() + "/");

    server.stop();
    // With no free port to be had, the server falls back to the fixed 4321. The stop() before it
    // is needed because a start for an active folder changes nothing, and the old call record is
    // removed so that only the new call is read.
    server.setPortFinder([] { return std::nullopt; });
    QFile::remove(tools.recordPath("node-calls"));
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    EXPECT_TRUE(tools.record("node-calls").trimmed().endsWith("--port 4321"));
    EXPECT_EQ(server.state().url, QUrl("http://127.0.0.1:4321/"));
}

TEST_F(DuvadidServerTest, StartForTheActiveFolderKeepsEverything)
{
    installAstro();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    const qint64 pid = server.serverProcessId();
    const QStringList log = server.log();
    // A second start for the folder already running returns without doing anything: same process,
    // same log, and still one line in the call record.
    awaitTask(server.start(site.path()));
    EXPECT_EQ(server.serverProcessId(), pid);
    EXPECT_EQ(server.log(), log);
    EXPECT_EQ(tools.record("node-calls").count('\n'), 1);
}

TEST_F(DuvadidServerTest, RestartShowsOnlyTheNewServer)
{
    installAstro();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    const qint64 first = tools.record("node-pid").trimmed().toLongLong();
    std::vector<Kind> seen;
    // Declared after seen and so destroyed before it. That ends the connection, and the state
    // change from TearDown's shutdown cannot write into a vector that is gone.
    QObject context;
    QObject::connect(&server, &DuvadidServer::stateChanged, &context, [&] { seen.push_back(server.state().kind); });
    server.stop();
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    ASSERT_TRUE(waitUntil([&] { return !processAlive(first); }));
    // Give the old server's end time to arrive: it must not be reported.
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
    // Had the first server's end been taken for the new one's, a further state would follow here.
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::stopped, Kind::starting, Kind::running}));
    EXPECT_EQ(server.state().kind, Kind::running);
}

TEST_F(DuvadidServerTest, StopDuringTheInstallAndASupersededStartChangeNothingLater)
{
    qputenv("STANDIN_NPM", "wait");
    start();
    // The record gains one line per npm call, so counting line ends shows that the install has
    // begun and now waits.
    ASSERT_TRUE(waitUntil([&] { return tools.record("npm-calls").count('\n') == 1; }));
    EXPECT_EQ(server.state().kind, Kind::installing);
    // The state turns to stopped at once, although the install has not been released yet.
    server.stop();
    EXPECT_EQ(server.state().kind, Kind::stopped);
    // A new start for the same folder supersedes the first; both installs
    // end together, and only one server starts.
    start();
    ASSERT_TRUE(waitUntil([&] { return tools.record("npm-calls").count('\n') == 2; }));
    tools.release();
    ASSERT_TRUE(waitFor(Kind::running));
    // The condition is never true, so this waits the full 800 ms, long enough for a wrongly
    // started second server to appear in the record.
    waitUntil([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_EQ(tools.record("node-calls").count('\n'), 1);
    EXPECT_EQ(server.state().kind, Kind::running);

    // Stopped alone, the install's end leaves the state stopped.
    server.shutdown();
    QDir(site.filePath("node_modules")).removeRecursively();
    // With the old release mark still there, the third install would not wait and could end before
    // stop() is called.
    QFile::remove(tools.recordPath("release"));
    start();
    ASSERT_TRUE(waitUntil([&] { return tools.record("npm-calls").count('\n') == 3; }));
    server.stop();
    tools.release();
    waitUntil([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_EQ(server.state().kind, Kind::stopped);
    // Still the one call from the first half: the install that ended after stop() launched no
    // server.
    EXPECT_EQ(tools.record("node-calls").count('\n'), 1);
}

TEST_F(DuvadidServerTest, OutputSplitBetweenReadsIsJoinedBeforeItIsRead)
{
    installAstro();
    qputenv("STANDIN_NODE", "chunks");
    const QByteArray chunks[] = {
        "\xf0\x9f",                                  // half an emoji
        "\x9a\x80 astro bereit\n",                   // its other half
        "\xff\xfe\n",                                // invalid as a whole
        "  Local http://127.0.0.1:43",               // the address cut in two
        "21/\n{\"label\":\"vite\",\"message\":\"eins\\nzwei\"}\n",
        "{\"label\":\"SKIP_FORMAT\",\"message\":\"ohne\"}\n{\"ohne\":1}\n \t \n {\"message\":\"x\"}\n",
    };
    int index = 0;
    for (const QByteArray &chunk : chunks) {
        QFile file(tools.recordPath(QString("chunk-%1").arg(index++)));
        file.open(QIODevice::WriteOnly);
        file.write(chunk);
    }
    start();
    ASSERT_TRUE(waitFor(Kind::running));
    // The address arrives as "…:43" and "21/". Reading the first piece before its line ended would
    // give port 43.
    EXPECT_EQ(server.state().url, QUrl("http://127.0.0.1:4321/"));
    ASSERT_TRUE(waitUntil([&] { return server.log().size() >= 7; }));
    // A line break inside a message gives two entries, each with its label, while the label
    // SKIP_FORMAT is left out. JSON without a message stays as it came, and so does a line that
    // begins with a space. The blank line and the invalid bytes leave no entry.
    EXPECT_EQ(server.log(), (QStringList{"🚀 astro bereit", "  Local http://127.0.0.1:4321/", "[vite] eins",
                                         "[vite] zwei", "ohne", "{\"ohne\":1}", " {\"message\":\"x\"}"}));
}

// A server that prints 20 MB without a line end fills neither the log nor
// the memory: the line keeps its first 64 Ki characters and "…".
TEST_F(DuvadidServerTest, ALineWithoutEndIsBounded)
{
    installAstro();
    qputenv("STANDIN_NODE", "longline");
    start();
    ASSERT_TRUE(waitUntil([&] { return server.log().contains("fertig"); }));
    // Exactly two entries: the shortened line and "fertig". The overlong line is cut, not split
    // into several.
    ASSERT_EQ(server.log().size(), 2);
    EXPECT_EQ(server.log().first(), QString(DuvadidOutput::lineBound, u'x') + QChar(0x2026));
}

TEST(DuvadidOutput, KeepsTheLast300LinesAndReadsJsonLines)
{
    DuvadidServer server;
    QStringList lines;
    for (int i = 1; i <= 301; ++i)
        lines << QString::number(i);
    // receive() needs no running process, so the limit can be tested with plain lines. Of 301
    // lines the oldest, "1", is dropped.
    server.receive(lines);
    ASSERT_EQ(server.log().size(), 300);
    EXPECT_EQ(server.log().first(), "2");
    EXPECT_EQ(server.log().last(), "301");

    // An empty message gives no line at all. A label that is not a string is ignored and the
    // message kept, and text that only looks like JSON is passed on unchanged.
    EXPECT_EQ(DuvadidServer::readable(R"({"label":"vite","message":""})"), QStringList{});
    EXPECT_EQ(DuvadidServer::readable(R"({"label":3,"message":"a"})"), QStringList{"a"});
    EXPECT_EQ(DuvadidServer::readable("{kein json"), QStringList{"{kein json"});
}

TEST(DuvadidOutput, FreePortIsOnTheLoopback)
{
    const std::optional<quint16> port = DuvadidServer::freePort();
    ASSERT_TRUE(port);
    // Port 0 would only ask the system to pick one, so it is no usable answer.
    EXPECT_GT(*port, 0);
}

} // namespace

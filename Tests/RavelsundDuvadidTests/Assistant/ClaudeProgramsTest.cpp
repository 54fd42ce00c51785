// Finding the Claude Code program and asking the login shell, with stand-in
// programs in a temporary home folder and first on the search path.
#include "Assistant/ClaudeSession.h"
#include "Tooling/Shell.h"
#include "ScriptedBackend.h"
#include "Support/AwaitTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class ClaudeProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        bin = dir.filePath("bin");
        QDir().mkpath(home);
        QDir().mkpath(bin);
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("RAVELSUND_TEST_PATH", bin.toUtf8());
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        qunsetenv("RAVELSUND_TEST_PATH");
    }

    // The profile the user's login shell reads: the test runs in whatever
    // shell the account has.
    static QString loginProfile()
    {
        const QString shell = Shell::name();
        if (shell == "zsh")
            return ".zprofile";
        if (shell == "bash")
            return ".bash_profile";
        return ".profile";
    }

    QTemporaryDir dir;
    QString home;
    QString bin;
    QByteArray oldHome;
};

TEST_F(ClaudeProgramsTest, LastLineOfTheOutput)
{
    EXPECT_EQ(ClaudeSession::lastLine("eins\n\n drei \n"), " drei ");
    EXPECT_EQ(ClaudeSession::lastLine("eins\r\nzwei\u2028"), "zwei");
    EXPECT_EQ(ClaudeSession::lastLine("\n\r\n\f"), std::nullopt);
    EXPECT_EQ(ClaudeSession::lastLine(""), std::nullopt);
    EXPECT_EQ(awaitTask(ClaudeSession::shell("printf 'eins\\n\\ndrei\\n'")), "drei");
    EXPECT_EQ(awaitTask(ClaudeSession::shell("printf '\\n\\n'")), std::nullopt);
    // Standard error is not the answer; the input is the null device.
    EXPECT_EQ(awaitTask(ClaudeSession::shell("echo aus; echo fehler >&2")), "aus");
    EXPECT_EQ(awaitTask(ClaudeSession::shell("cat; echo fertig")), "fertig");
}

TEST_F(ClaudeProgramsTest, AShellThatDoesNotEndInTimeGivesNoAnswer)
{
    // A command that would not end before the test's own time limit: it is
    // killed at the given limit, and the output it printed before does not
    // count.
    writeSiteFile(home, loginProfile(), "echo profil\n");
    EXPECT_EQ(awaitTask(ClaudeSession::shell("echo vorher; sleep 3600; echo nachher", std::chrono::milliseconds(300))),
              std::nullopt);
    EXPECT_EQ(awaitTask(ClaudeSession::shell("echo rechtzeitig", std::chrono::seconds(30))), "rechtzeitig");
}

TEST_F(ClaudeProgramsTest, FindsTheProgramInTheHomeFolderFirstAndOnlyAPathFromTheShell)
{
    // Nothing anywhere (the machine has no such program).
    EXPECT_EQ(awaitTask(ClaudeSession::findExecutable()), std::nullopt);

    // An alias in the login profile is not a program (fish has functions
    // instead, which "command -v" does not name).
    if (Shell::name() != "fish") {
        writeSiteFile(home, loginProfile(), "alias claude='npx claude'\n");
        // zsh names the alias; a non-interactive bash does not see it at all.
        const std::optional<QString> answer = awaitTask(ClaudeSession::shell("command -v claude"));
        EXPECT_TRUE(!answer || *answer == "alias claude='npx claude'") << answer->toStdString();
        EXPECT_EQ(awaitTask(ClaudeSession::findExecutable()), std::nullopt);
        QFile::remove(home + "/" + loginProfile());
    }

    // A program on the search path.
    writeProgram(bin + "/claude", "#!/bin/sh\necho 2.0.1 '(Claude Code)'\n");
    EXPECT_EQ(awaitTask(ClaudeSession::findExecutable()), bin + "/claude");

    // ~/.local/bin wins, but only when it is executable.
    writeSiteFile(home, ".local/bin/claude", "#!/bin/sh\n");
    EXPECT_EQ(awaitTask(ClaudeSession::findExecutable()), bin + "/claude");
    writeProgram(home + "/.local/bin/claude", "#!/bin/sh\n");
    EXPECT_EQ(awaitTask(ClaudeSession::findExecutable()), home + "/.local/bin/claude");
}

TEST_F(ClaudeProgramsTest, VersionRunsThatVeryProgram)
{
    const QString odd = dir.filePath("mit Blank und 'Quote'/claude");
    writeProgram(odd, "#!/bin/sh\necho \"2.0.1 $1\"\n");
    EXPECT_EQ(awaitTask(ClaudeSession::version(odd)), "2.0.1 --version");
    EXPECT_EQ(awaitTask(ClaudeSession::version(dir.filePath("fehlt"))), std::nullopt);
}

TEST_F(ClaudeProgramsTest, LocateSearchesOncePerSession)
{
    ClaudeSession session;
    awaitTask(session.locate());
    EXPECT_TRUE(session.located());
    EXPECT_EQ(session.executable(), std::nullopt);
    writeProgram(home + "/.local/bin/claude", "#!/bin/sh\n");
    awaitTask(session.locate());
    EXPECT_EQ(session.executable(), std::nullopt);
    ClaudeSession fresh;
    awaitTask(fresh.locate());
    EXPECT_EQ(fresh.executable(), home + "/.local/bin/claude");
}

} // namespace

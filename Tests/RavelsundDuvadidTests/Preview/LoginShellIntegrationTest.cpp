#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/StandInTools.h"
#include "Support/AwaitTask.h"
#include "Tooling/Shell.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// The check as the application runs it, in a process whose passwd entry the
// parent wrote (nss_wrapper answers getpwuid from a file of the test's own),
// with the parent's home: it prints the shell, the Node row and the note.
TEST(LoginShellChild, Reports)
{
    const QString home = qEnvironmentVariable("RAVELSUND_LOGIN_CHILD_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "runs only as the child of LoginShellIntegration";
    qputenv("HOME", QFile::encodeName(home));
    // Nothing answers here: the Node row is judged without the registry.
    QSettings().setValue("npm.registryBase", "http://127.0.0.1:1/");
    EnvironmentCheck check;
    awaitTask(check.run(std::nullopt));
    const EnvironmentCheck::Item *node = check.item("node");
    printf("program=%s\nnode=%s\nnote=%s\n", qUtf8Printable(Shell::program()),
           qUtf8Printable(node ? node->detail : QString("-")), qUtf8Printable(check.shellNote()));
    fflush(stdout);
}

struct Reported
{
    QString program;
    QString node;
    QString note;
};

// Runs the child with the given login shell in its passwd entry and $SHELL.
Reported runChild(const QString &home, const QString &passwdShell, const QString &shellVariable)
{
    const QString passwd = home + "/../passwd";
    QFile file(passwd);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QString("%1:x:%2:%3:Test:%4:%5\n")
                   .arg(qEnvironmentVariable("USER", "root"))
                   .arg(::getuid())
                   .arg(::getgid())
                   .arg(home, passwdShell)
                   .toUtf8());
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", "libnss_wrapper.so");
    environment.insert("NSS_WRAPPER_PASSWD", passwd);
    environment.insert("NSS_WRAPPER_GROUP", "/etc/group");
    environment.insert("RAVELSUND_LOGIN_CHILD_HOME", home);
    environment.insert("HOME", home);
    // The search path of a fresh session: Node only from /usr/bin.
    environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    environment.remove("RAVELSUND_TEST_PATH");
    environment.remove("NVM_DIR");
    environment.remove("ENV");
    environment.remove("BASH_ENV");
    environment.remove("ZDOTDIR");
    // fish reads its configuration from the home's .config, as in a fresh
    // session.
    environment.remove("XDG_CONFIG_HOME");
    if (shellVariable.isEmpty())
        environment.remove("SHELL");
    else
        environment.insert("SHELL", shellVariable);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LoginShellChild.Reports"});
    EXPECT_TRUE(child.waitForFinished(120000));
    Reported reported;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("program="))
            reported.program = line.mid(8);
        else if (line.startsWith("node="))
            reported.node = line.mid(5);
        else if (line.startsWith("note="))
            reported.note = line.mid(5);
    }
    return reported;
}

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

// A stand-in Node that only says its version.
void standInNode(const QString &folder, const char *version)
{
    QDir().mkpath(folder);
    writeScript(folder + "/node", QByteArray("#!/bin/sh\necho ") + version + "\n");
}

// Each login shell reads its own profile, as the person's terminal does,
// and finds the Node that profile puts on the search path; the check's note
// names the shell.
TEST(LoginShellIntegration, EachShellFindsTheNodeItsProfileNames)
{
    ASSERT_TRUE(QFileInfo::exists("/usr/lib/x86_64-linux-gnu/libnss_wrapper.so")
                || QFileInfo::exists("/usr/lib/libnss_wrapper.so"))
        << "libnss-wrapper fehlt (scripts/install-deps)";
    struct Case
    {
        const char *name;
        QString passwdShell;
        QString shellVariable;
        std::function<void(const QString &home)> profile;
        QString program;
        QString node;
    };
    const auto profileNode = [](const QString &home) {
        standInNode(home + "/opt/node-22/bin", "v22.12.0");
        writeText(home + "/.profile", "PATH=\"$HOME/opt/node-22/bin:$PATH\"\nexport PATH\n");
    };
    // nvm as its installer leaves it: nvm.sh defines the function "nvm",
    // which the preamble loads and asks for the default version.
    const auto nvm = [](const QString &home) {
        standInNode(home + "/.nvm/versions/node/v22.13.0/bin", "v22.13.0");
        writeText(home + "/.nvm/nvm.sh", "nvm() {\n  [ \"$1\" = use ] && [ \"$2\" = default ] || return 3\n"
                                         "  PATH=\"$NVM_DIR/versions/node/v22.13.0/bin:$PATH\"\n}\n");
    };
    const Case cases[] = {
        {"bash: only ~/.profile", "/bin/bash", "", profileNode, "/bin/bash", "22.12.0"},
        {"zsh: ~/.zprofile, not ~/.profile", "/usr/bin/zsh", "",
         [](const QString &home) {
             standInNode(home + "/opt/node-18/bin", "v18.19.1");
             standInNode(home + "/opt/node-22/bin", "v22.12.0");
             writeText(home + "/.profile", "PATH=\"$HOME/opt/node-18/bin:$PATH\"\n");
             writeText(home + "/.zprofile", "path=($HOME/opt/node-22/bin $path)\n");
         },
         "/usr/bin/zsh", "22.12.0"},
        {"fish: its login configuration", "/usr/bin/fish", "",
         [](const QString &home) {
             standInNode(home + "/opt/node-22/bin", "v22.12.0");
             writeText(home + "/.config/fish/config.fish",
                       "if status is-login\n    set -gx PATH $HOME/opt/node-22/bin $PATH\nend\n");
         },
         "/usr/bin/fish", "22.12.0"},
        {"fish: nvm through bash", "/usr/bin/fish", "", nvm, "/usr/bin/fish", "22.13.0"},
        {"dash: ~/.profile", "/usr/bin/dash", "", profileNode, "/usr/bin/dash", "22.12.0"},
        {"dash: nvm", "/usr/bin/dash", "", nvm, "/usr/bin/dash", "22.13.0"},
        {"zsh: nvm", "/usr/bin/zsh", "", nvm, "/usr/bin/zsh", "22.13.0"},
        // No zsh on the computer: the passwd entry names one that is not
        // there, so $SHELL counts, and without it /bin/sh.
        {"no zsh, $SHELL bash", "/usr/bin/zsh-fehlt", "/bin/bash", profileNode, "/bin/bash", "22.12.0"},
        {"no zsh, no $SHELL", "/usr/bin/zsh-fehlt", "", profileNode, "/bin/sh", "22.12.0"},
        // A shell whose syntax the application does not write is passed over.
        {"tcsh in passwd", "~/bin/tcsh", "",
         [profileNode](const QString &home) {
             profileNode(home);
             QDir().mkpath(home + "/bin");
             writeScript(home + "/bin/tcsh", "#!/bin/sh\nexit 1\n");
         },
         "/bin/sh", "22.12.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString home = root.filePath("home");
        QDir().mkpath(home);
        c.profile(home);
        QString passwdShell = c.passwdShell;
        if (passwdShell.startsWith('~'))
            passwdShell = home + passwdShell.mid(1);
        const Reported reported = runChild(home, passwdShell, c.shellVariable);
        EXPECT_EQ(reported.program, c.program);
        EXPECT_EQ(reported.node, c.node);
        EXPECT_EQ(reported.note, QString("Geprüft wie beim Start durch die App: in deiner Login-Shell (%1), mit nvm, "
                                         "falls vorhanden.")
                                     .arg(c.program));
        // The person's terminal: the same shell as a login shell.
        QProcess terminal;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
        environment.remove("NVM_DIR");
        environment.remove("XDG_CONFIG_HOME");
        terminal.setProcessEnvironment(environment);
        terminal.start(c.program, {"-l", "-c", "node --version"});
        terminal.waitForFinished(30000);
        if (QFileInfo::exists(home + "/.nvm/nvm.sh"))
            continue; // an interactive terminal loads nvm from its rc file
        EXPECT_EQ(QString::fromUtf8(terminal.readAllStandardOutput()).trimmed(), "v" + c.node);
    }
}

// The preamble reads in each shell's own syntax, also with a test path
// holding a quote.
TEST(LoginShellIntegration, ThePreambleParsesInEveryShell)
{
    QTemporaryDir folder;
    const QString odd = folder.filePath("it's");
    QDir().mkpath(odd);
    standInNode(odd, "v99.0.0");
    const QByteArray previous = qgetenv("RAVELSUND_TEST_PATH");
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(odd));
    for (const char *shell : {"/bin/bash", "/usr/bin/zsh", "/usr/bin/dash", "/usr/bin/fish", "/bin/sh"}) {
        SCOPED_TRACE(shell);
        QProcess process;
        process.start(shell, {"-c", Shell::preamble(shell) + "node --version"});
        process.waitForFinished(30000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), "v99.0.0");
    }
    qputenv("RAVELSUND_TEST_PATH", previous);
    if (previous.isNull())
        qunsetenv("RAVELSUND_TEST_PATH");
}

} // namespace

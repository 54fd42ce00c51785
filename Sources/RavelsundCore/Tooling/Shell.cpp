#include "Tooling/Shell.h"

#include "Foundation/ShellQuote.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <vector>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Ravelsund::Shell {

namespace {

// The shells whose command syntax the application writes: the POSIX family,
// and fish with a preamble of its own. Another login shell (tcsh, nu …)
// would misread every command line, so /bin/sh stands in for it.
bool isKnownShell(const QString &program)
{
    static const QStringList names{QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("zsh"),
                                   QStringLiteral("dash"), QStringLiteral("ksh"),  QStringLiteral("mksh"),
                                   QStringLiteral("ash"), QStringLiteral("fish")};
    return names.contains(QFileInfo(program).fileName());
}

bool usable(const QString &program)
{
    if (!QDir::isAbsolutePath(program))
        return false;
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() && isKnownShell(program);
}

bool isFish(const QString &program)
{
    return QFileInfo(program).fileName() == QLatin1String("fish");
}

// One word for fish: inside its single quotes only \\ and \' are escapes.
QString fishQuoted(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + text + u'\'';
}

} // namespace

QString program()
{
    // The passwd entry is what the user chose with chsh; $SHELL may have
    // been set by whatever started the application.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    struct passwd entry{};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_shell) {
        const QString shell = QFile::decodeName(found->pw_shell);
        if (usable(shell))
            return shell;
    }
    const QString variable = qEnvironmentVariable("SHELL");
    if (usable(variable))
        return variable;
    return QStringLiteral("/bin/sh");
}

QString name()
{
    return QFileInfo(program()).fileName();
}

QString preamble()
{
    return preamble(program());
}

QString preamble(const QString &program)
{
    // Tests put their stand-in programs first; the value is written into the
    // command line, so it holds also in an environment that leaves it out.
    const QString testPath = qEnvironmentVariable("RAVELSUND_TEST_PATH");
    if (isFish(program)) {
        // nvm itself is a bash function: with nvm.fish its own "nvm use",
        // otherwise bash loads nvm.sh and hands back the search path.
        QString text = QStringLiteral(
            "set -gx PATH $PATH /opt/homebrew/bin /usr/local/bin; "
            "if test -z \"$NVM_DIR\"; set -gx NVM_DIR \"$HOME/.nvm\"; else; set -gx NVM_DIR \"$NVM_DIR\"; end; "
            "if functions -q nvm; nvm use --silent >/dev/null 2>&1; "
            "else if test -s \"$NVM_DIR/nvm.sh\"; and command -q bash; "
            "set -l nvm_path (bash -c '. \"$NVM_DIR/nvm.sh\" >/dev/null 2>&1; "
            "nvm use >/dev/null 2>&1 || nvm use default >/dev/null 2>&1; printf %s \"$PATH\"' 2>/dev/null); "
            "and test -n \"$nvm_path\"; and set -gx PATH (string split : -- $nvm_path); end; ");
        if (!testPath.isEmpty())
            text += QStringLiteral("set -gx PATH (string split : -- ") + fishQuoted(testPath) + QStringLiteral(") $PATH; ");
        return text;
    }
    QString text = QStringLiteral("export PATH=\"$PATH:/opt/homebrew/bin:/usr/local/bin\"; "
                                  "export NVM_DIR=\"${NVM_DIR:-$HOME/.nvm}\"; "
                                  "if [ -s \"$NVM_DIR/nvm.sh\" ]; then . \"$NVM_DIR/nvm.sh\" >/dev/null 2>&1; "
                                  "nvm use >/dev/null 2>&1 || nvm use default >/dev/null 2>&1; fi; ");
    if (!testPath.isEmpty())
        text += QStringLiteral("export PATH=") + shellQuoted(testPath) + QStringLiteral(":\"$PATH\"; ");
    return text;
}

QString cleanLine(const QString &line)
{
    static const QRegularExpression columnOne(QStringLiteral("\r|\x1b\\[1G"));
    static const QRegularExpression csi(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
    const QStringList pieces = line.split(columnOne, Qt::SkipEmptyParts);
    QString text = pieces.isEmpty() ? QString() : pieces.last();
    text.remove(csi);
    // Blanks are the Unicode space separators; tabs count too.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

namespace {

// How long a stopped group has to end after SIGTERM before it gets SIGKILL.
constexpr int killDelayMs = 500;

// Ends the process group: SIGTERM now, SIGKILL to whatever is left a moment
// later (a group whose members are gone answers ESRCH).
void endGroup(pid_t group)
{
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    QTimer::singleShot(killDelayMs, [group] { ::kill(-group, SIGKILL); });
}

} // namespace

QCoro::Task<int> run(QString command, QString folder, Output output, std::stop_token stop)
{
    return run(std::move(command), std::move(folder), QProcessEnvironment::systemEnvironment(), std::move(output),
               std::move(stop));
}

QCoro::Task<int> run(QString command, QString folder, QProcessEnvironment environment, Output output,
                     std::stop_token stop)
{
    output(QStringLiteral("$ ") + command);
    if (stop.stop_requested())
        co_return stoppedStatus;

    auto process = std::make_unique<QProcess>();
    process->setProgram(program());
    process->setArguments({QStringLiteral("-l"), QStringLiteral("-c"), preamble() + command});
    process->setWorkingDirectory(folder);
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FORCE_COLOR"), QStringLiteral("0"));
    environment.insert(QStringLiteral("ASTRO_TELEMETRY_DISABLED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CI"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The shell leads a group of its own, so a stop reaches what it started;
    // and it gets SIGTERM should the application end without stopping it.
    process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });

    LineSplitter splitter;
    const auto deliver = [&output](QString line) {
        const QString clean = cleanLine(line);
        if (!clean.isEmpty())
            output(clean);
    };
    // Lines go out as they arrive, on this thread, while the coroutine waits.
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                     [&] { splitter.feed(process->readAllStandardOutput(), deliver); });

    process->start();
    // The exec handshake is awaited, not waited for: a start that fails (no
    // program, no folder) reports through the event loop like a started one.
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        output(QCoreApplication::translate("Shell", "Start fehlgeschlagen: %1").arg(process->errorString()));
        co_return -1;
    }
    bool stopped = false;
    {
        // The shell's PID is its group's; it stays valid for the group
        // after the shell itself has ended.
        const pid_t group = pid_t(process->processId());
        const std::stop_callback onStop(stop, [&stopped, group] {
            stopped = true;
            endGroup(group);
        });
        if (process->state() != QProcess::NotRunning)
            co_await qCoro(*process).waitForFinished(-1);
    }
    splitter.feed(process->readAllStandardOutput(), deliver);
    splitter.finish(deliver);
    process->disconnect();
    if (stopped || process->exitStatus() == QProcess::CrashExit) {
        // Ended by a signal, which QProcess does not name: report it as the
        // shell reports a command ended by SIGTERM.
        co_return stoppedStatus;
    }
    co_return process->exitCode();
}

QCoro::Task<std::pair<int, QString>> output(QString command, QString folder, std::stop_token stop)
{
    QStringList lines;
    bool first = true;
    const int status = co_await run(command, folder, [&](const QString &line) {
        if (std::exchange(first, false))
            return;
        lines << line;
    }, std::move(stop));
    co_return std::pair<int, QString>(status, lines.join(QLatin1Char('\n')));
}

} // namespace Ravelsund::Shell

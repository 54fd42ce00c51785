#include "Tooling/Shell.h"

#include "Foundation/ShellQuote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <vector>

#include <pwd.h>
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

ChildProcess::Options options(const QString &command, const QString &folder, QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FORCE_COLOR"), QStringLiteral("0"));
    environment.insert(QStringLiteral("ASTRO_TELEMETRY_DISABLED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CI"), QStringLiteral("1"));
    ChildProcess::Options options;
    options.program = program();
    options.arguments = {QStringLiteral("-l"), QStringLiteral("-c"), preamble() + command};
    options.folder = folder;
    options.environment = std::move(environment);
    return options;
}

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

    // Lines go out as they arrive, on this thread, while the coroutine waits.
    ChildProcess process(options(command, folder, std::move(environment)));
    process.onLine = [&output](const QString &line) {
        const QString clean = cleanLine(line);
        if (!clean.isEmpty())
            output(clean);
    };
    QCoro::Task<bool> starting = process.start(std::move(stop));
    if (!co_await std::move(starting)) {
        if (process.wasStopped())
            co_return stoppedStatus;
        output(QCoreApplication::translate("Shell", "Start fehlgeschlagen: %1").arg(process.errorString()));
        co_return -1;
    }
    QCoro::Task<int> ending = process.finished();
    co_return co_await std::move(ending);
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

#include "Model/Shell.h"

#include "Foundation/ShellQuote.h"

#include <QCoroProcess>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <memory>

namespace Ravelsund::Shell {

QString program()
{
    return QStringLiteral("/bin/zsh");
}

QString preamble()
{
    QString text = QStringLiteral("export PATH=\"$PATH:/opt/homebrew/bin:/usr/local/bin\"; "
                                  "export NVM_DIR=\"${NVM_DIR:-$HOME/.nvm}\"; "
                                  "if [ -s \"$NVM_DIR/nvm.sh\" ]; then . \"$NVM_DIR/nvm.sh\" >/dev/null 2>&1; "
                                  "nvm use >/dev/null 2>&1 || nvm use default >/dev/null 2>&1; fi; ");
    // Tests put their stand-in programs first; the value is written into the
    // command line, so it holds also in an environment that leaves it out.
    const QString testPath = qEnvironmentVariable("RAVELSUND_TEST_PATH");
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

QCoro::Task<int> run(QString command, QString folder, Output output)
{
    return run(std::move(command), std::move(folder), QProcessEnvironment::systemEnvironment(), std::move(output));
}

QCoro::Task<int> run(QString command, QString folder, QProcessEnvironment environment, Output output)
{
    output(QStringLiteral("$ ") + command);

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
    // Only the exec handshake is waited for here: a start that fails (no
    // program, no folder) reports at once, a started one went on its way.
    if (!process->waitForStarted(-1)) {
        output(QCoreApplication::translate("Shell", "Start fehlgeschlagen: %1").arg(process->errorString()));
        co_return -1;
    }
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(*process).waitForFinished(-1);
    splitter.feed(process->readAllStandardOutput(), deliver);
    splitter.finish(deliver);
    process->disconnect();
    if (process->exitStatus() == QProcess::CrashExit) {
        // Ended by a signal, which QProcess does not name: report it as the
        // shell reports a command ended by SIGTERM.
        co_return 128 + 15;
    }
    co_return process->exitCode();
}

QCoro::Task<std::pair<int, QString>> output(QString command, QString folder)
{
    QStringList lines;
    bool first = true;
    const int status = co_await run(command, folder, [&](const QString &line) {
        if (std::exchange(first, false))
            return;
        lines << line;
    });
    co_return std::pair<int, QString>(status, lines.join(QLatin1Char('\n')));
}

} // namespace Ravelsund::Shell

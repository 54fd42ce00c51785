#include "Assistant/ClaudeSession.h"

#include "Foundation/ShellQuote.h"
#include "Tooling/Shell.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <chrono>

namespace Ravelsund {

namespace {

constexpr std::chrono::seconds shellLimit(15);

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

std::optional<QString> ClaudeSession::lastLine(const QString &output)
{
    static const QString breaks = QStringLiteral("\n\v\f\r\u0085\u2028\u2029");
    qsizetype end = output.size();
    while (end > 0) {
        qsizetype start = end;
        while (start > 0 && !breaks.contains(output.at(start - 1)))
            --start;
        if (start < end)
            return output.mid(start, end - start);
        end = start - 1;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClaudeSession::shell(QString command)
{
    QCoro::Task<std::optional<QString>> asking = shell(std::move(command), shellLimit);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> ClaudeSession::shell(QString command, std::chrono::milliseconds limit)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(Shell::program());
    process->setArguments({QStringLiteral("-l"), QStringLiteral("-c"), Shell::preamble() + command});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Output is gathered as it comes, so a long one cannot stall the shell.
    QByteArray output;
    QProcess *raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [&output, raw] { output += raw->readAllStandardOutput(); });
    process->start();
    if (!process->waitForStarted(-1))
        co_return std::nullopt;
    if (process->state() != QProcess::NotRunning) {
        auto waiting = qCoro(*process).waitForFinished(limit);
        const bool ended = co_await std::move(waiting);
        if (!ended) {
            // A login profile that waits for input or hangs gives no answer.
            process->disconnect();
            process->kill();
            process->waitForFinished(1000);
            co_return std::nullopt;
        }
    }
    output += process->readAllStandardOutput();
    process->disconnect();
    co_return lastLine(QString::fromUtf8(output));
}

QCoro::Task<std::optional<QString>> ClaudeSession::version(QString program)
{
    QCoro::Task<std::optional<QString>> asking = shell(shellQuoted(program) + QStringLiteral(" --version"));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> ClaudeSession::findExecutable()
{
    const QStringList candidates{QDir::homePath() + QStringLiteral("/.local/bin/claude"),
                                 QStringLiteral("/opt/homebrew/bin/claude"), QStringLiteral("/usr/local/bin/claude")};
    for (const QString &candidate : candidates) {
        if (isExecutableFile(candidate))
            co_return candidate;
    }
    QCoro::Task<std::optional<QString>> asking = shell(QStringLiteral("command -v claude"));
    const std::optional<QString> answer = co_await std::move(asking);
    if (answer && answer->startsWith(u'/'))
        co_return answer;
    co_return std::nullopt;
}

} // namespace Ravelsund

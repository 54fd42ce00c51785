#include "Assistant/ClaudeSession.h"

#include "Foundation/ShellQuote.h"
#include "Tooling/Shell.h"

#include <QTimer>
#include <QDir>
#include <QFileInfo>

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
    ChildProcess::Options options = Shell::options(command, QString(), QProcessEnvironment::systemEnvironment());
    options.errors = ChildProcess::Errors::discarded;
    ChildProcess process(std::move(options));
    // Output is gathered as it comes, so a long one cannot stall the shell.
    QString output;
    process.onLine = [&output](const QString &line) { output += line + u'\n'; };
    QCoro::Task<bool> starting = process.start();
    if (!co_await std::move(starting))
        co_return std::nullopt;
    // A login profile that waits for input or hangs gives no answer.
    bool late = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &process, [&] {
        late = true;
        process.stop();
    });
    timer.start(limit);
    QCoro::Task<int> ending = process.finished();
    co_await std::move(ending);
    if (late)
        co_return std::nullopt;
    co_return lastLine(output);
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

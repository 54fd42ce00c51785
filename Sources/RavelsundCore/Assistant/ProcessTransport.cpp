#include "Assistant/ProcessTransport.h"

#include "Foundation/FileError.h"
#include "Tooling/ChildProcess.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {
constexpr qsizetype diagnosticsLimit = 1200;
} // namespace

QCoro::Task<std::unique_ptr<ProcessTransport>> ProcessTransport::launch(QString executable, QStringList arguments,
                                                                        QString directory,
                                                                        QProcessEnvironment environment)
{
    std::unique_ptr<ProcessTransport> transport(new ProcessTransport());
    ChildProcess::Options options;
    options.program = executable;
    options.arguments = std::move(arguments);
    options.folder = std::move(directory);
    options.environment = std::move(environment);
    options.errors = ChildProcess::Errors::separate;
    options.input = true;
    options.lineBound = lineBound;
    options.keptLines = 0;
    transport->m_process = std::make_unique<ChildProcess>(std::move(options));
    ChildProcess *process = transport->m_process.get();
    ProcessTransport *raw = transport.get();
    process->onLine = [raw](const QString &line) {
        if (raw->onLine)
            raw->onLine(line);
    };
    process->onErrorLine = [raw](const QString &line) {
        raw->m_diagnostics =
            (raw->m_diagnostics.isEmpty() ? line : raw->m_diagnostics + u'\n' + line).right(diagnosticsLimit);
    };
    connect(process, &ChildProcess::ended, raw, [raw] { raw->outputEnded(); });
    QCoro::Task<bool> starting = process->start();
    if (!co_await std::move(starting)) {
        throw FileError(QCoreApplication::translate("ProcessTransport", "%1 ließ sich nicht starten: %2")
                            .arg(executable, process->errorString()));
    }
    co_return std::move(transport);
}

ProcessTransport::~ProcessTransport()
{
    if (m_process)
        m_process->disconnect(this);
}

bool ProcessTransport::isRunning() const
{
    return m_process && m_process->isRunning();
}

qint64 ProcessTransport::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void ProcessTransport::send(const QString &line)
{
    if (isRunning())
        m_process->write(line.toUtf8() + '\n');
}

void ProcessTransport::close()
{
    // An agent that ignores the request to end is ended after the grace.
    if (m_process)
        m_process->stop();
}

void ProcessTransport::outputEnded()
{
    if (m_notifiedClose)
        return;
    m_notifiedClose = true;
    if (onClose)
        onClose();
}

} // namespace Ravelsund

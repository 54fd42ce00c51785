#include "Assistant/ProcessTransport.h"

#include "Foundation/FileError.h"

#include <QCoreApplication>
#include <QTimer>

namespace Ravelsund {

namespace {
constexpr qsizetype diagnosticsLimit = 1200;
constexpr int killAfterMs = 3000;
} // namespace

std::unique_ptr<ProcessTransport> ProcessTransport::launch(const QString &executable, const QStringList &arguments,
                                                           const QString &directory,
                                                           const QProcessEnvironment &environment)
{
    std::unique_ptr<ProcessTransport> transport(new ProcessTransport());
    QProcess &process = transport->m_process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setWorkingDirectory(directory);
    process.setProcessEnvironment(environment);
    ProcessTransport *raw = transport.get();
    connect(&process, &QProcess::readyReadStandardOutput, raw, [raw] { raw->readOutput(false); });
    connect(&process, &QProcess::readyReadStandardError, raw, [raw] { raw->readErrors(); });
    connect(&process, &QProcess::finished, raw, [raw] {
        raw->readErrors();
        raw->readOutput(true);
        raw->outputEnded();
    });
    process.start();
    if (!process.waitForStarted()) {
        throw FileError(QCoreApplication::translate("ProcessTransport", "%1 ließ sich nicht starten: %2")
                            .arg(executable, process.errorString()));
    }
    return transport;
}

ProcessTransport::~ProcessTransport()
{
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool ProcessTransport::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

void ProcessTransport::send(const QString &line)
{
    if (m_process.state() == QProcess::Running)
        m_process.write(line.toUtf8() + '\n');
}

void ProcessTransport::close()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // An agent that ignores the request to end is ended.
    QTimer::singleShot(killAfterMs, this, [this] {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
    });
}

void ProcessTransport::readOutput(bool ended)
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArray line = m_pending.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (onLine)
            onLine(QString::fromUtf8(line));
    }
    m_pending.remove(0, start);
    if (ended && !m_pending.isEmpty()) {
        const QString last = QString::fromUtf8(m_pending);
        m_pending.clear();
        if (onLine)
            onLine(last);
    }
}

void ProcessTransport::readErrors()
{
    const QByteArray bytes = m_process.readAllStandardError();
    if (bytes.isEmpty())
        return;
    m_diagnostics = (m_diagnostics + QString::fromUtf8(bytes)).right(diagnosticsLimit);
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

#include "Assistant/CLIBackend.h"

#include "Assistant/AssistantFailure.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeStream.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>

#include <memory>

namespace Ravelsund {

namespace {

constexpr qsizetype errorTail = 800;

} // namespace

CLIBackend::CLIBackend(QString executable, QObject *parent) : QObject(parent), m_executable(std::move(executable)) {}

CLIBackend::~CLIBackend()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

QCoro::Task<> CLIBackend::run(QString prompt, AssistantContext context, Emit report)
{
    // The process belongs to this run; the backend only points at it.
    auto process = std::make_shared<QProcess>();
    process->setProgram(m_executable);
    const std::optional<QString> model =
        context.model.isEmpty() ? std::nullopt : std::optional<QString>(context.model);
    const QStringList readable = context.attachments ? QStringList{context.attachments->folder} : QStringList();
    process->setArguments(ClaudeCode::arguments(context.scope, context.systemPrompt, model, m_sessionID, readable));
    process->setWorkingDirectory(context.root);
    process->setProcessEnvironment(ClaudeCode::environment(QProcessEnvironment::systemEnvironment()));
    process->start();
    if (!process->waitForStarted())
        throw AssistantFailure(tr("Claude Code ließ sich nicht starten: ") + process->errorString());
    m_process = process.get();

    process->write(prompt.toUtf8());
    process->closeWriteChannel();

    QPointer<CLIBackend> self(this);
    QByteArray pending;
    QByteArray errors;
    auto handleLine = [&](const QByteArray &bytes) {
        QByteArray line = bytes;
        if (line.endsWith('\r'))
            line.chop(1);
        for (const ClaudeEvent &event : ClaudeStream::parse(QString::fromUtf8(line), context.root)) {
            if (self) {
                if (auto started = event.get<ClaudeEvent::Started>(); started && !started->session.isEmpty())
                    m_sessionID = started->session;
                if (auto finished = event.get<ClaudeEvent::Finished>(); finished && finished->session)
                    m_sessionID = finished->session;
            }
            report(event);
        }
    };
    auto drain = [&](bool ended) {
        pending += process->readAllStandardOutput();
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1)
            handleLine(pending.mid(start, end - start));
        pending.remove(0, start);
        if (ended && !pending.isEmpty()) {
            handleLine(pending);
            pending.clear();
        }
    };

    auto exited = std::make_shared<QPromise<int>>();
    exited->start();
    QFuture<int> status = exited->future();
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(), [&] { drain(false); });
    QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(),
                     [&] { errors += process->readAllStandardError(); });
    QObject::connect(process.get(), &QProcess::finished, process.get(), [&, exited](int code, QProcess::ExitStatus how) {
        drain(true);
        errors += process->readAllStandardError();
        // A program ended by a signal reports the signal's number.
        exited->addResult(how == QProcess::CrashExit && code == 0 ? -1 : code);
        exited->finish();
    });
    const int code = co_await status;
    process->disconnect();

    if (self && m_process == process.get())
        m_process = nullptr;
    if (code != 0) {
        QString message = tr("Claude Code hat mit Fehler %1 beendet.").arg(code);
        const QString tail = QString::fromUtf8(errors).trimmed();
        if (!tail.isEmpty())
            message += u'\n' + tail.right(errorTail);
        throw AssistantFailure(message);
    }
}

void CLIBackend::cancel()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->terminate();
}

void CLIBackend::reset()
{
    cancel();
    m_sessionID.reset();
}

} // namespace Ravelsund

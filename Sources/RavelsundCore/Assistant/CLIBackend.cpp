#include "Assistant/CLIBackend.h"

#include "Assistant/AssistantFailure.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeStream.h"

#include <QCoreApplication>

#include <memory>

namespace Ravelsund {

namespace {

constexpr qsizetype errorTail = 800;

} // namespace

CLIBackend::CLIBackend(QString executable, QObject *parent) : QObject(parent), m_executable(std::move(executable)) {}

CLIBackend::~CLIBackend()
{
    if (m_process)
        m_process->stop();
}

QCoro::Task<> CLIBackend::run(QString prompt, AssistantContext context, Emit report)
{
    // The process belongs to this run; the backend only points at it.
    ChildProcess::Options options;
    options.program = m_executable;
    const std::optional<QString> model =
        context.model.isEmpty() ? std::nullopt : std::optional<QString>(context.model);
    const QStringList readable = context.attachments ? QStringList{context.attachments->folder} : QStringList();
    options.arguments = ClaudeCode::arguments(context.scope, context.systemPrompt, model, m_sessionID, readable);
    options.folder = context.root;
    options.environment = ClaudeCode::environment(QProcessEnvironment::systemEnvironment());
    options.errors = ChildProcess::Errors::separate;
    options.input = true;
    options.lineBound = lineBound;
    options.keptLines = 0;
    ChildProcess process(std::move(options));

    QPointer<CLIBackend> self(this);
    QString errors;
    process.onLine = [&](const QString &line) {
        for (const ClaudeEvent &event : ClaudeStream::parse(line, context.root)) {
            if (self) {
                if (auto started = event.get<ClaudeEvent::Started>(); started && !started->session.isEmpty())
                    m_sessionID = started->session;
                if (auto finished = event.get<ClaudeEvent::Finished>(); finished && finished->session)
                    m_sessionID = finished->session;
            }
            report(event);
        }
    };
    process.onErrorLine = [&errors](const QString &line) {
        errors = (errors.isEmpty() ? line : errors + u'\n' + line).right(errorTail);
    };

    m_process = &process;
    QCoro::Task<bool> starting = process.start();
    if (!co_await std::move(starting))
        throw AssistantFailure(tr("Claude Code ließ sich nicht starten: ") + process.errorString());
    process.write(prompt.toUtf8());
    process.closeInput();
    QCoro::Task<int> ending = process.finished();
    const int code = co_await std::move(ending);

    if (self && m_process == &process)
        m_process = nullptr;
    if (code != 0) {
        QString message = tr("Claude Code hat mit Fehler %1 beendet.").arg(code);
        const QString tail = errors.trimmed();
        if (!tail.isEmpty())
            message += u'\n' + tail.right(errorTail);
        throw AssistantFailure(message);
    }
}

void CLIBackend::cancel()
{
    if (m_process)
        m_process->stop();
}

void CLIBackend::reset()
{
    cancel();
    m_sessionID.reset();
}

} // namespace Ravelsund

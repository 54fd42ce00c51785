#include "Assistant/CLIBackend.h"

#include "Assistant/AgentAccessSettings.h"
#include "Assistant/AgentPolicy.h"
#include "Assistant/AssistantFailure.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeStream.h"
#include "Assistant/PermissionPromptServer.h"
#include "Assistant/ToolInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryFile>

#include <memory>

namespace Ravelsund {

namespace {

constexpr qsizetype errorTail = 800;

// The answer to one tool use the program asks about: the policy's, and
// for a question the user's (an "always" remembered for the conversation).
QCoro::Task<std::optional<QString>> judgeToolUse(AgentPolicy policy, AssistantContext::Ask ask,
                                                 std::shared_ptr<QSet<QString>> remembered, QString toolName,
                                                 JSONValue input)
{
    const AgentPolicy::Request request = ToolInput::claudeRequest(toolName, input);
    const AgentPolicy::Decision decision = policy.decide(request);
    if (decision.isAllowed())
        co_return std::nullopt;
    if (decision.kind == AgentPolicy::Decision::Kind::reject)
        co_return decision.message;
    const std::optional<QString> key = AgentPolicy::rememberKey(request);
    if (key && remembered->contains(*key))
        co_return std::nullopt;
    if (!ask)
        co_return QCoreApplication::translate("CLIBackend", "Du hast abgelehnt.");
    // Named before the await: g++ 12 destroys the members of an aggregate
    // made with braces inside an awaited expression twice.
    const AskRequest question{request.kind,
                              request.command ? *request.command : (request.paths + request.unknownPaths).join(u'\n'),
                              decision.message, key.has_value(), AgentPolicy::rememberScope(request)};
    AskChoice choice = AskChoice::reject;
    try {
        QCoro::Task<AskChoice> asking = ask(question);
        choice = co_await std::move(asking);
    } catch (...) {
        choice = AskChoice::reject;
    }
    if (choice == AskChoice::reject)
        co_return QCoreApplication::translate("CLIBackend", "Du hast abgelehnt.");
    if (choice == AskChoice::allowAlways && key)
        remembered->insert(*key);
    co_return std::nullopt;
}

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
    const AgentAccess access = AgentAccessSettings::current();
    // Without its sandbox the program runs commands unconfined; the strict
    // mode does not start it so.
    if (access == AgentAccess::strict && context.scope.isSite()) {
        const QStringList missing = ClaudeCode::missingSandboxPrograms();
        if (!missing.isEmpty())
            throw AssistantFailure(
                tr("Im strengen Modus startet Claude Code nur mit Sandbox, und der fehlen Programme: %1. "
                   "Bitte installieren (sudo apt install bubblewrap socat).")
                    .arg(missing.join(QStringLiteral(", "))));
    }
    // Every tool use the program's settings leave open is put to the policy
    // (with the project state of the conversation's start) and, where it
    // asks, to the user.
    const AgentPolicy policy(context.root, context.scope, readable, access,
                             context.projectState ? *context.projectState : SiteFingerprint::take(context.root));
    const std::shared_ptr<QSet<QString>> remembered = m_remembered;
    const AssistantContext::Ask ask = context.ask;
    if (!context.launch)
        throw AssistantFailure(tr("Claude Code ließ sich nicht starten: niemand beantwortet die Rückfragen."));
    PermissionPromptServer prompts(
        [policy, ask, remembered](QString toolName, JSONValue input) {
            return judgeToolUse(policy, ask, remembered, std::move(toolName), std::move(input));
        },
        context.launch);
    if (!prompts.listen())
        throw AssistantFailure(tr("Claude Code ließ sich nicht starten: kein freier Anschluss für die Rückfragen."));
    // The server's key goes in a file only this user can read, not on the
    // command line.
    QTemporaryFile mcpConfig(QDir::tempPath() + QStringLiteral("/ravelsund-mcp-XXXXXX.json"));
    if (!mcpConfig.open() || mcpConfig.write(prompts.mcpConfig().toUtf8()) < 0 || !mcpConfig.flush())
        throw AssistantFailure(tr("Claude Code ließ sich nicht starten: ") + mcpConfig.errorString());
    options.arguments =
        ClaudeCode::arguments(context.scope, context.systemPrompt, model, m_sessionID, readable, mcpConfig.fileName());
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
    m_remembered = std::make_shared<QSet<QString>>();
}

} // namespace Ravelsund

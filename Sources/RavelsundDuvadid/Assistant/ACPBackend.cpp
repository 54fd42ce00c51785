#include "Assistant/ACPBackend.h"

#include "Assistant/ACPAgent.h"
#include "Assistant/ACPConnection.h"
#include "Assistant/AgentAccessSettings.h"
#include "Assistant/AgentPolicy.h"
#include "Assistant/AssistantFailure.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeSession.h"
#include "Assistant/ProcessTransport.h"
#include "Foundation/ShellQuote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace Ravelsund {

namespace {

QString missingNode()
{
    return QCoreApplication::translate("ACPBackend",
                                       "Node.js (npx) wurde nicht gefunden. ACP braucht Node.js %1 oder neuer; unter "
                                       "„Umgebung prüfen“ steht, wie man es installiert. Alternativ in den "
                                       "Einstellungen die Terminal-Schnittstelle wählen.")
        .arg(ACPAgent::requiredNodeMajor());
}

// A program the login shell finds; only an absolute path counts (an alias or
// a shell function does not).
QCoro::Task<std::optional<QString>> lookUp(QString name)
{
    QCoro::Task<std::optional<QString>> asking = ClaudeSession::shell(QStringLiteral("command -v ") + name);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !answer->startsWith(u'/'))
        co_return std::nullopt;
    co_return *answer;
}

QString mediaType(const QString &name)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QString();
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

ACPBackend::ACPBackend(InstallConsent consent, QObject *parent) : QObject(parent), m_consent(std::move(consent)) {}

ACPBackend::~ACPBackend()
{
    m_stop.request_stop();
    if (m_connection)
        m_connection->close();
}

void ACPBackend::dropRetired()
{
    for (const QPointer<ACPConnection> &connection : std::exchange(m_retired, {})) {
        if (connection)
            connection->deleteLater();
    }
}

QString ACPBackend::connectionKey(const AssistantContext &context, AgentAccess access)
{
    return QStringList{context.root, context.scope.key(), context.model, toString(access)}.join(u'|');
}

QString ACPBackend::preamble(const QString &systemPrompt, const QString &prompt)
{
    return tr("Anweisungen für dieses Gespräch (gelten für alle Aufträge):") + u'\n' + systemPrompt +
           QStringLiteral("\n\n") + tr("Auftrag:") + u'\n' + prompt;
}

void ACPBackend::cancel()
{
    if (m_connection)
        m_connection->cancel();
}

void ACPBackend::reset()
{
    if (m_connection) {
        m_connection->close();
        // A run may still wait inside it: it goes when no run does.
        m_retired.push_back(m_connection);
    }
    m_connection = nullptr;
    if (m_running == 0)
        dropRetired();
    m_sessionKey.reset();
    m_sentPreamble = false;
    // A running install ends with the conversation.
    m_stop.request_stop();
    m_stop = std::stop_source();
}

QCoro::Task<> ACPBackend::ensureInstalled(QString folder)
{
    if (ACPAgent::isInstalled(folder))
        co_return;
    QCoro::Task<std::optional<QString>> findingNpm = lookUp(QStringLiteral("npm"));
    if (!(co_await std::move(findingNpm)))
        throw AssistantFailure(missingNode());
    QPointer<ACPBackend> self(this);
    bool agreed = false;
    if (m_consent) {
        QCoro::Task<bool> asking = m_consent();
        agreed = co_await std::move(asking);
    }
    if (!agreed || !self) {
        throw AssistantFailure(tr("Ohne den ACP-Agenten kann Claude über ACP nicht arbeiten. Alternativ in den "
                                  "Einstellungen die Terminal-Schnittstelle wählen."));
    }
    QCoro::Task<ACPAgent::InstallResult> installing = ACPAgent::install(folder, m_stop.get_token());
    const ACPAgent::InstallResult result = co_await std::move(installing);
    if (result.status != 0 || !ACPAgent::isInstalled(folder)) {
        QString message = tr("Der ACP-Agent ließ sich nicht installieren (npm ci, Exit %1).").arg(result.status);
        if (!result.lastLines.isEmpty())
            message += u'\n' + result.lastLines.join(u'\n');
        throw AssistantFailure(message);
    }
}

QCoro::Task<ACPConnection *> ACPBackend::ensureConnection(AssistantContext context, Emit report)
{
    const AgentAccess access = AgentAccessSettings::current();
    const QString key = connectionKey(context, access);
    if (m_connection && m_connection->isAlive() && m_connection->sessionID() && m_sessionKey == key)
        co_return m_connection.data();
    reset();

    QPointer<ACPBackend> self(this);
    QCoro::Task<std::optional<QString>> findingNode = lookUp(QStringLiteral("node"));
    const std::optional<QString> node = co_await std::move(findingNode);
    if (!node)
        throw AssistantFailure(missingNode());
    QCoro::Task<std::optional<QString>> askingVersion =
        ClaudeSession::shell(shellQuoted(*node) + QStringLiteral(" --version"));
    const std::optional<QString> nodeVersion = co_await std::move(askingVersion);
    if (ACPAgent::nodeMajor(nodeVersion.value_or(QString())) < ACPAgent::requiredNodeMajor())
        throw AssistantFailure(missingNode());
    const QString folder = ACPAgent::folder();
    QCoro::Task<> installing = ensureInstalled(folder);
    co_await std::move(installing);
    if (!self)
        throw AssistantFailure(tr("Der ACP-Agent läuft nicht."));

    QProcessEnvironment environment = ClaudeCode::environment(QProcessEnvironment::systemEnvironment());
    const QString path = environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("PATH"), QFileInfo(*node).absolutePath() + u':' + path);

    std::unique_ptr<ProcessTransport> transport;
    try {
        QCoro::Task<std::unique_ptr<ProcessTransport>> launching =
            ProcessTransport::launch(ACPAgent::program(folder), {}, context.root, environment);
        transport = co_await std::move(launching);
    } catch (const Error &error) {
        throw AssistantFailure(tr("Der ACP-Agent ließ sich nicht starten: ") + error.message());
    }
    if (!self)
        throw AssistantFailure(tr("Der ACP-Agent läuft nicht."));
    auto *connection = new ACPConnection(std::move(transport), ACPConnection::Timeouts{180s, 120s, 30s}, this);
    m_connection = connection;
    QString session;
    try {
        const QString client = QStringLiteral("Ravelsund");
        QCoro::Task<QString> starting = connection->start(context.root, context.model, client, access);
        session = co_await std::move(starting);
    } catch (const ACPConnection::Failure &failure) {
        if (self && m_connection == connection)
            reset();
        throw AssistantFailure(failure.message());
    }
    if (!self || m_connection != connection)
        throw AssistantFailure(tr("Der ACP-Agent läuft nicht."));
    m_sessionKey = key;
    report(ClaudeEvent::started(session, context.model.isEmpty() ? QStringLiteral("Claude") : context.model));
    co_return connection;
}

QCoro::Task<> ACPBackend::run(QString prompt, AssistantContext context, Emit report)
{
    QPointer<ACPBackend> self(this);
    ++m_running;
    struct Running
    {
        QPointer<ACPBackend> backend;
        ~Running()
        {
            if (backend && --backend->m_running == 0)
                backend->dropRetired();
        }
    } running{self};
    QCoro::Task<ACPConnection *> connecting = ensureConnection(context, report);
    QPointer<ACPConnection> connection = co_await std::move(connecting);
    if (!self || !connection)
        co_return;

    const QStringList readable = context.attachments ? QStringList{context.attachments->folder} : QStringList();
    // Installing and script runs are judged against the project files
    // (package.json, lockfiles, configuration, content configuration) as
    // they were when the conversation began.
    AgentPolicy policy(context.root, context.scope, readable, AgentAccessSettings::current(),
                       context.projectState ? *context.projectState : SiteFingerprint::take(context.root));

    QString text = prompt;
    if (!m_sentPreamble) {
        text = preamble(context.systemPrompt, prompt);
        m_sentPreamble = true;
    }
    JSONValue::Array blocks{JSONValue::Object{{QStringLiteral("type"), QStringLiteral("text")},
                                              {QStringLiteral("text"), text}}};
    if (context.attachments) {
        for (const QString &name : context.attachments->names) {
            const QString type = mediaType(name);
            if (type.isEmpty())
                continue;
            const std::optional<QByteArray> bytes = readFile(context.attachments->folder + u'/' + name);
            if (!bytes)
                continue;
            blocks.push_back(JSONValue::Object{{QStringLiteral("type"), QStringLiteral("image")},
                                               {QStringLiteral("data"), QString::fromLatin1(bytes->toBase64())},
                                               {QStringLiteral("mimeType"), type}});
        }
    }

    QCoro::Task<> prompting = connection->prompt(std::move(blocks), context.root, std::move(policy), context.ask, report);
    co_await std::move(prompting);
    if (self && (!m_connection || !m_connection->isAlive()))
        reset();
}

} // namespace Ravelsund

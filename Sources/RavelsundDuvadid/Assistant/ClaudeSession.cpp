#include "Assistant/ClaudeSession.h"

#include "Assistant/ACPBackend.h"
#include "Assistant/AssistantBackend.h"
#include "Assistant/AssistantContext.h"
#include "Assistant/CLIBackend.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeEvent.h"
#include "Assistant/ClaudeStream.h"
#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Platform/Launch.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace Ravelsund {

namespace {

// What putting files back gave, carried back from the pool thread.
struct Restored
{
    QStringList unrestored;
    std::optional<QString> failure;
};

} // namespace

ClaudeSession::ClaudeSession(QObject *parent) : QObject(parent) {}

ClaudeSession::~ClaudeSession()
{
    answerAsk(AskChoice::reject);
}

void ClaudeSession::setLastEntry(std::optional<QString> value)
{
    writeEqual(m_lastEntry, std::move(value), &ClaudeSession::lastEntryChanged);
}

void ClaudeSession::append(Item::Kind kind, QString text, bool suppressesError)
{
    Item item;
    item.kind = kind;
    item.text = std::move(text);
    if (suppressesError)
        m_quietingRows.insert(item.id);
    m_items.push_back(std::move(item));
    emit itemsChanged();
}

std::unique_ptr<AssistantBackend> ClaudeSession::makeBackend(AssistantBackendKind kind)
{
    if (m_backendFactory)
        return m_backendFactory(kind);
    if (kind == AssistantBackendKind::cli)
        return std::make_unique<CLIBackend>(m_executable.value_or(QString()));
    QPointer<ClaudeSession> self(this);
    return std::make_unique<ACPBackend>([self]() -> QCoro::Task<bool> {
        if (!self || !self->m_installConsent)
            co_return false;
        co_return co_await self->m_installConsent();
    });
}

QCoro::Task<> ClaudeSession::send(QString prompt, std::optional<QString> collection, QString root, ClaudeScope scope,
                                  QString systemPrompt, QString model, std::optional<Attachments> attachments)
{
    if (m_isRunning)
        co_return;
    const AssistantBackendKind kind = AssistantBackendKinds::selected();
    if (kind == AssistantBackendKind::cli && !m_executable)
        co_return;
    const bool siteWide = scope.isSite();
    if (m_collection != collection || m_siteWide != siteWide || m_root != root)
        reset();
    writeEqual(m_collection, collection, &ClaudeSession::collectionChanged);
    writeEqual(m_siteWide, siteWide, &ClaudeSession::siteWideChanged);
    m_root = root;
    // Running from here on: a second prompt waits for no snapshot.
    writeEqual(m_isRunning, true, &ClaudeSession::isRunningChanged);
    QPointer<ClaudeSession> self(this);
    const quint64 conversation = m_conversation;

    if (!m_snapshot) {
        const QString folder = scope.trimmedFolder();
        // Named before the await: g++ 12 destroys the captured copies of a lambda
        // made inside an awaited expression twice.
        // The project state at the same moment: what the agent's installs,
        // scripts and Astro runs are judged against for the conversation.
        using Captured = std::pair<std::shared_ptr<const ContentSnapshot>, SiteFingerprint>;
        QFuture<Captured> capturing = QtConcurrent::run([root, folder] {
            return Captured{std::make_shared<const ContentSnapshot>(ContentSnapshot::capture(root, folder)),
                            SiteFingerprint::take(root)};
        });
        auto [snapshot, projectState] = co_await capturing;
        if (!self)
            co_return;
        if (conversation != m_conversation) {
            // Reset while the files were recorded: the turn never began.
            writeEqual(m_isRunning, false, &ClaudeSession::isRunningChanged);
            co_return;
        }
        m_snapshot = std::move(snapshot);
        m_projectState = std::move(projectState);
    }

    if (!m_backend || !m_backendKind || *m_backendKind != kind) {
        if (m_backend)
            m_backend->reset();
        m_backend = makeBackend(kind);
        m_backendKind = kind;
    }

    const QString attachmentLine = attachments && !attachments->names.isEmpty()
                                       ? QStringLiteral("\n\U0001F4CE ") + attachments->names.join(QStringLiteral(", "))
                                       : QString();
    append(Item::Kind::prompt, prompt + attachmentLine);
    const QString note = attachments ? ClaudeCode::attachmentNote(attachments->names, attachments->folder, siteWide)
                                     : QString();

    AssistantContext context;
    context.root = root;
    context.scope = scope;
    context.systemPrompt = systemPrompt;
    context.model = model;
    context.projectState = m_projectState;
    if (attachments)
        context.attachments = AssistantContext::Attachments{attachments->folder, attachments->names};
    context.ask = [self](AskRequest request) -> QCoro::Task<AskChoice> {
        if (!self)
            co_return AskChoice::reject;
        QCoro::Task<AskChoice> asking = self->requestUser(std::move(request));
        co_return co_await std::move(asking);
    };
    // The run's own work nobody awaits is launched as all such work; what
    // it fails with shows in the conversation.
    context.launch = [self](QCoro::Task<> task) {
        launch(self, std::move(task), [self](const QString &error) {
            if (self)
                self->append(Item::Kind::error, error);
        });
    };
    // What a turn reports after its conversation was reset (another site
    // opened) belongs to none that is shown.
    const AssistantBackend::Emit report = [self, conversation](const ClaudeEvent &event) {
        if (self && self->m_conversation == conversation)
            self->handle(event);
    };

    std::optional<QString> failure;
    try {
        QCoro::Task<> running = m_backend->run(prompt + note, context, report);
        co_await std::move(running);
    } catch (const Error &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (conversation != m_conversation) {
        writeEqual(m_isRunning, false, &ClaudeSession::isRunningChanged);
        co_return;
    }

    if (failure) {
        const bool quiet = !m_items.empty() && (m_items.back().kind == Item::Kind::error ||
                                                m_quietingRows.contains(m_items.back().id));
        if (!quiet)
            append(Item::Kind::error, *failure);
    }
    if (!m_liveText.isEmpty()) {
        append(Item::Kind::answer, m_liveText);
        writeEqual(m_liveText, QString(), &ClaudeSession::liveTextChanged);
    }
    const ContentSnapshot::Changes changes = co_await compare();
    if (!self)
        co_return;
    writeEqual(m_isRunning, false, &ClaudeSession::isRunningChanged);
    if (conversation == m_conversation)
        writeEqual(m_changes, changes, &ClaudeSession::changesChanged);
}

void ClaudeSession::handle(const ClaudeEvent &event)
{
    if (const auto *started = event.get<ClaudeEvent::Started>()) {
        writeEqual(m_model, started->model, &ClaudeSession::modelChanged);
    } else if (const auto *delta = event.get<ClaudeEvent::TextDelta>()) {
        writeEqual(m_liveText, m_liveText + delta->text, &ClaudeSession::liveTextChanged);
    } else if (const auto *text = event.get<ClaudeEvent::Text>()) {
        writeEqual(m_liveText, QString(), &ClaudeSession::liveTextChanged);
        append(Item::Kind::answer, text->text);
    } else if (const auto *tool = event.get<ClaudeEvent::Tool>()) {
        writeEqual(m_liveText, QString(), &ClaudeSession::liveTextChanged);
        m_toolItems[tool->id] = m_items.size();
        append(Item::Kind::activity, ClaudeStream::activity(tool->name, tool->detail));
    } else if (const auto *denied = event.get<ClaudeEvent::Denied>()) {
        const auto found = m_toolItems.find(denied->toolID);
        if (found != m_toolItems.end() && found->second < m_items.size()) {
            Item &row = m_items[found->second];
            row.kind = Item::Kind::denied;
            row.text += tr(" – abgelehnt");
            emit itemsChanged();
        } else {
            append(Item::Kind::denied, denied->name + tr(" abgelehnt"));
        }
    } else if (const auto *limit = event.get<ClaudeEvent::Limit>()) {
        append(Item::Kind::notice, limit->text, true);
    } else if (const auto *note = event.get<ClaudeEvent::Note>()) {
        append(Item::Kind::notice, note->text);
    } else if (const auto *finished = event.get<ClaudeEvent::Finished>()) {
        if (!finished->ok)
            append(Item::Kind::error, finished->message.isEmpty() ? tr("Claude Code meldet einen Fehler.")
                                                                  : finished->message);
    }
}

QCoro::Task<AskChoice> ClaudeSession::requestUser(AskRequest request)
{
    // Only the newest question is shown; an older one is refused.
    answerAsk(AskChoice::reject);
    auto promise = std::make_shared<QPromise<AskChoice>>();
    promise->start();
    QFuture<AskChoice> answer = promise->future();
    m_askContinuation = promise;
    writeEqual(m_pendingAsk, std::optional<AskRequest>(std::move(request)), &ClaudeSession::pendingAskChanged);
    co_await answer;
    co_return answer.resultCount() > 0 ? answer.result() : AskChoice::reject;
}

void ClaudeSession::answerAsk(AskChoice choice)
{
    if (!m_pendingAsk && !m_askContinuation)
        return;
    writeEqual(m_pendingAsk, std::optional<AskRequest>(), &ClaudeSession::pendingAskChanged);
    if (std::shared_ptr<QPromise<AskChoice>> promise = std::exchange(m_askContinuation, nullptr)) {
        promise->addResult(choice);
        promise->finish();
    }
}

void ClaudeSession::cancel()
{
    if (!m_isRunning)
        return;
    answerAsk(AskChoice::reject);
    if (m_backend)
        m_backend->cancel();
    append(Item::Kind::notice, tr("Abgebrochen."), true);
}

void ClaudeSession::end()
{
    answerAsk(AskChoice::reject);
    if (m_backend)
        m_backend->reset();
}

void ClaudeSession::reset()
{
    cancel();
    answerAsk(AskChoice::reject);
    if (m_backend)
        m_backend->reset();
    ++m_conversation;
    setLastEntry(std::nullopt);
    m_items.clear();
    m_quietingRows.clear();
    emit itemsChanged();
    writeEqual(m_liveText, QString(), &ClaudeSession::liveTextChanged);
    m_snapshot.reset();
    m_projectState.reset();
    m_schemaSyncAsked.reset();
    writeEqual(m_changes, ContentSnapshot::Changes(), &ClaudeSession::changesChanged);
    writeEqual(m_collection, std::optional<QString>(), &ClaudeSession::collectionChanged);
    writeEqual(m_siteWide, false, &ClaudeSession::siteWideChanged);
    m_toolItems.clear();
}

QCoro::Task<ContentSnapshot::Changes> ClaudeSession::compare()
{
    const std::shared_ptr<const ContentSnapshot> snapshot = m_snapshot;
    if (!snapshot)
        co_return ContentSnapshot::Changes();
    QFuture<ContentSnapshot::Changes> comparing = QtConcurrent::run([snapshot] { return snapshot->changes(); });
    co_return co_await comparing;
}

QCoro::Task<> ClaudeSession::refreshChanges()
{
    QPointer<ClaudeSession> self(this);
    const std::shared_ptr<const ContentSnapshot> snapshot = m_snapshot;
    const ContentSnapshot::Changes changes = co_await compare();
    // Applied only for the snapshot it was computed from.
    if (self && m_snapshot == snapshot)
        writeEqual(m_changes, changes, &ClaudeSession::changesChanged);
}

void ClaudeSession::adopt(const QStringList &paths)
{
    if (!m_snapshot || paths.isEmpty())
        return;
    const QString folder = m_snapshot->folder();
    QStringList inside;
    for (const QString &path : paths) {
        if (folder.isEmpty() || path.startsWith(folder + u'/'))
            inside << path;
    }
    if (inside.isEmpty())
        return;
    // A comparison running on another thread keeps the old record.
    auto adopted = std::make_shared<ContentSnapshot>(*m_snapshot);
    adopted->adopt(inside);
    m_snapshot = std::move(adopted);
    ContentSnapshot::Changes changes = m_changes;
    for (QStringList *list : {&changes.created, &changes.modified, &changes.deleted, &changes.unrestorable}) {
        for (const QString &path : inside)
            list->removeAll(path);
    }
    writeEqual(m_changes, std::move(changes), &ClaudeSession::changesChanged);
}

QCoro::Task<QStringList> ClaudeSession::discard(QStringList confirmed)
{
    cancel();
    const std::shared_ptr<const ContentSnapshot> snapshot = m_snapshot;
    if (!snapshot) {
        reset();
        co_return QStringList();
    }
    QPointer<ClaudeSession> self(this);
    QFuture<Restored> restoring = QtConcurrent::run([snapshot, confirmed] {
        Restored result;
        try {
            result.unrestored = snapshot->restore(confirmed);
        } catch (const Error &error) {
            result.failure = error.description();
        } catch (const std::exception &error) {
            result.failure = QString::fromUtf8(error.what());
        }
        return result;
    });
    const Restored restored = co_await restoring;
    if (restored.failure)
        throw FileError(*restored.failure);
    if (self)
        reset();
    co_return restored.unrestored;
}

QCoro::Task<> ClaudeSession::locate()
{
    if (m_located)
        co_return;
    QPointer<ClaudeSession> self(this);
    const std::optional<QString> found = co_await findExecutable();
    if (!self)
        co_return;
    writeEqual(m_executable, found, &ClaudeSession::executableChanged);
    writeEqual(m_located, true, &ClaudeSession::locatedChanged);
}

} // namespace Ravelsund

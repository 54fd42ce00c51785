#include "Sync/SiteRepository.h"

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/ActorThread.h"
#include "Git/GitNetworkStream.h"
#include "Git/GitRepository.h"

#include <QCoreApplication>
#include <QCoroFuture>

#include <exception>
#include <mutex>

namespace Ravelsund {

namespace {

// A job's result or its error, carried through the future as a value.
template <class R> struct Outcome
{
    std::optional<R> value;
    std::exception_ptr error;
};
template <> struct Outcome<void>
{
    std::exception_ptr error;
};

} // namespace

struct SiteRepository::TransferEnd
{
    std::mutex lock;
    std::stop_source current;

    std::stop_token token()
    {
        const std::lock_guard locker(lock);
        return current.get_token();
    }
};

SiteRepository::SiteRepository(std::unique_ptr<GitRepository> repo, QString folder, CredentialSource credentials,
                               std::shared_ptr<ScriptEngine> engine, SiteSync::Author author, std::stop_token stop)
    : m_repo(std::move(repo)), m_folder(std::move(folder)), m_credentials(std::move(credentials)),
      m_engine(std::move(engine)), m_author(std::move(author)), m_ownerStop(std::move(stop)),
      m_transferEnd(std::make_shared<TransferEnd>()), m_thread(std::make_unique<ActorThread>())
{}

SiteRepository::~SiteRepository()
{
    // The thread goes first: no job may outlive the repository it works on.
    m_thread.reset();
}

// Waits for a job's outcome. (g++ 12 destroys the captured copies of a
// lambda made inside an awaited expression twice: so the jobs are built in
// plain functions and only the waiting is a coroutine.)
template <class R> QCoro::Task<R> awaitOutcome(QFuture<std::shared_ptr<Outcome<R>>> future)
{
    const std::shared_ptr<Outcome<R>> outcome = co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome->value);
}

template <class F> auto SiteRepository::perform(F job) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    return awaitOutcome<R>(m_thread->run([job = std::move(job), ownerStop = m_ownerStop,
                                          ended = m_transferEnd->token()]() mutable {
        auto outcome = std::make_shared<Outcome<R>>();
        // Every transfer the job makes (and the server it waits for) ends
        // when the owner stops, or when the transfers are ended while it
        // waits or runs.
        std::stop_source stop;
        const std::stop_callback byOwner(ownerStop, [&stop] { stop.request_stop(); });
        const std::stop_callback byEnd(ended, [&stop] { stop.request_stop(); });
        const GitNetworkStream::Transfer owned(stop.get_token());
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                outcome->value.emplace(job());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    }));
}

void SiteRepository::endTransfers()
{
    const std::lock_guard locker(m_transferEnd->lock);
    m_transferEnd->current.request_stop();
    m_transferEnd->current = std::stop_source();
}

namespace {

QCoro::Task<SiteRepository::Opened> opened(std::shared_ptr<SiteRepository> site, QCoro::Task<> opening)
{
    co_await std::move(opening);
    co_return SiteRepository::Opened{site, site->openFetchError().has_value()};
}

QCoro::Task<std::shared_ptr<SiteRepository>> cloned(std::shared_ptr<SiteRepository> site, QCoro::Task<> cloning)
{
    co_await std::move(cloning);
    co_return site;
}

} // namespace

QCoro::Task<SiteRepository::Opened> SiteRepository::open(QString folder, CredentialSource credentials,
                                                         std::shared_ptr<ScriptEngine> engine, SiteSync::Author author,
                                                         std::stop_token stop, std::stop_token openingStop)
{
    std::shared_ptr<SiteRepository> site(new SiteRepository(nullptr, folder, std::move(credentials), std::move(engine),
                                                            std::move(author), std::move(stop)));
    SiteRepository *self = site.get();
    QCoro::Task<> opening = self->perform([self, openingStop] {
        const GitNetworkStream::Transfer cancellable(openingStop);
        auto repo = std::make_unique<GitRepository>(GitRepository::open(self->m_folder));
        if (repo->isInMiddleOfOperation())
            throw GitError(-1,
                           QCoreApplication::translate("SiteRepository",
                                                       "In diesem Ordner läuft gerade eine Git-Operation (Merge, "
                                                       "Rebase …). Bitte erst im Terminal abschließen."),
                           GitError::Kind::other);
        std::optional<GitError> fetchError;
        try {
            const std::optional<GitCredentials> credentials =
                self->m_credentials ? self->m_credentials() : std::nullopt;
            repo->fetch(credentials, self->m_thread->stopToken());
        } catch (const GitError &error) {
            if (error.kind() == GitError::Kind::authentication)
                throw;
            fetchError = error;
        }
        repo->switchToDraft();
        self->m_repo = std::move(repo);
        self->m_openFetchError = fetchError;
    });
    return opened(std::move(site), std::move(opening));
}

QCoro::Task<std::shared_ptr<SiteRepository>> SiteRepository::clone(QString address, QString folder,
                                                                   CredentialSource credentials,
                                                                   std::shared_ptr<ScriptEngine> engine,
                                                                   SiteSync::Author author, std::stop_token stop)
{
    std::shared_ptr<SiteRepository> site(new SiteRepository(nullptr, folder, std::move(credentials), std::move(engine),
                                                            std::move(author), std::move(stop)));
    SiteRepository *self = site.get();
    QCoro::Task<> cloning = self->perform([self, address] {
        const std::optional<GitCredentials> credentials = self->m_credentials ? self->m_credentials() : std::nullopt;
        self->m_repo = std::make_unique<GitRepository>(
            GitRepository::clone(address, self->m_folder, credentials, self->m_thread->stopToken()));
    });
    return cloned(std::move(site), std::move(cloning));
}

SiteSync SiteRepository::makeSync(QSet<QString> dataFiles, QSet<QString> documentFiles)
{
    const std::optional<GitCredentials> credentials = m_credentials ? m_credentials() : std::nullopt;
    SiteSync sync(*m_repo, *m_engine, credentials, m_author, std::move(dataFiles), std::move(documentFiles));
    sync.setStopToken(m_thread->stopToken());
    return sync;
}

QCoro::Task<bool> SiteRepository::commit(QStringList paths, QString message)
{
    return perform([this, paths, message] { return m_repo->commit(paths, message, m_author.name, m_author.email); });
}

QCoro::Task<DraftStatus> SiteRepository::draftStatus()
{
    return perform([this] { return m_repo->draftStatus(); });
}

QCoro::Task<std::optional<QString>> SiteRepository::origin()
{
    return perform([this] { return m_repo->originURL(); });
}

QCoro::Task<> SiteRepository::setOrigin(QString address)
{
    return perform([this, address] { m_repo->setOrigin(address); });
}

QCoro::Task<std::optional<QString>> SiteRepository::liveCommitID()
{
    return perform([this]() -> std::optional<QString> {
        try {
            return m_repo->commitID(QStringLiteral("refs/remotes/origin/") + m_repo->liveBranch());
        } catch (...) {
            return std::nullopt;
        }
    });
}

QCoro::Task<QString> SiteRepository::liveBranch()
{
    return perform([this] { return m_repo->liveBranch(); });
}

QCoro::Task<SyncReport> SiteRepository::syncDraft(QSet<QString> dataFiles, QSet<QString> documentFiles,
                                                  DecideAll decideAll)
{
    return perform([this, dataFiles, documentFiles, decideAll] {
        return makeSync(dataFiles, documentFiles).syncDraft(maxAttempts, decideAll);
    });
}

QCoro::Task<SyncReport> SiteRepository::publishLive(QSet<QString> dataFiles, QSet<QString> documentFiles,
                                                    std::optional<Preflight> preflight, DecideAll decideAll)
{
    return perform([this, dataFiles, documentFiles, preflight, decideAll] {
        return makeSync(dataFiles, documentFiles).publishLive(maxAttempts, preflight, decideAll);
    });
}

QCoro::Task<SyncReport> SiteRepository::publish(QSet<QString> dataFiles, QSet<QString> documentFiles,
                                                std::optional<Preflight> preflight, DecideAll decideAll)
{
    return perform([this, dataFiles, documentFiles, preflight, decideAll] {
        return makeSync(dataFiles, documentFiles).publish(maxAttempts, decideAll, preflight);
    });
}

QCoro::Task<SiteRepository::Status> SiteRepository::status()
{
    return perform([this] {
        Status status;
        status.uncommitted = m_repo->changedPaths();
        status.unpublished = QSet<QString>(status.uncommitted.begin(), status.uncommitted.end());
        GitRepository::SyncState state;
        try {
            state = m_repo->syncState();
        } catch (const GitError &) {
            return status;
        }
        if (state.ahead > 0) {
            for (const QString &path : m_repo->pathsNotPublished())
                status.unpublished.insert(path);
        }
        return status;
    });
}

QCoro::Task<std::vector<FileChange>> SiteRepository::changes()
{
    return perform([this] { return m_repo->changes(); });
}

QCoro::Task<QString> SiteRepository::headCommitID()
{
    return perform([this] { return m_repo->headCommit().id; });
}

QCoro::Task<> SiteRepository::commitAll(QString message)
{
    return perform([this, message] { m_repo->commitAll(message, m_author.name, m_author.email); });
}

QCoro::Task<SiteRepository::PullResult> SiteRepository::pull()
{
    return perform([this] {
        const std::optional<GitCredentials> credentials = m_credentials ? m_credentials() : std::nullopt;
        m_repo->fetch(credentials, m_thread->stopToken());
        const GitRepository::SyncState state = m_repo->syncState();
        if (state.behind == 0)
            return PullResult{PullResult::Kind::upToDate, 0};
        if (state.ahead > 0)
            return PullResult{PullResult::Kind::needsPublish, 0};
        m_repo->fastForward();
        return PullResult{PullResult::Kind::fastForwarded, state.behind};
    });
}

} // namespace Ravelsund

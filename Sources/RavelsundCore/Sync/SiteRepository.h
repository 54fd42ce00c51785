#pragma once

#include "Git/DraftStatus.h"
#include "Git/FileChange.h"
#include "Git/GitCredentials.h"
#include "Git/GitError.h"
#include "Merge/MergeChoice.h"
#include "Sync/MergeConflict.h"
#include "Sync/PublishProblem.h"
#include "Sync/SiteSync.h"
#include "Sync/SyncReport.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stop_token>
#include <optional>
#include <vector>

namespace Ravelsund {

class ActorThread;
class GitRepository;
class ScriptEngine;

// The one door to the Git work of an open site. An actor: it owns the site's
// repository and one worker thread, and runs each operation there whole, one
// after the other, also while the operation waits for credentials, the user's
// decisions, the check before publishing or the script engine. A window's own
// commit therefore never comes between the steps of a synchronisation.
//
// Callers on the GUI thread co_await the operations. The callbacks below are
// called on the repository's thread and may block there; they must not call
// back into this repository. A callback that needs the user (the conflicts
// sheet as `decideAll`, a sign-in as the credential source) is a GuiQuestion:
// the repository's thread waits for the answer, the GUI thread does not, and
// the wait ends with CancellationError when the window or this repository
// goes.
class SiteRepository
{
public:
    // Credentials for the server, asked once per operation that talks to it.
    // May throw; a GitError of kind `other` at opening counts as a failed fetch.
    using CredentialSource = std::function<std::optional<GitCredentials>()>;
    using DecideAll = SiteSync::DecideAll;
    using Preflight = SiteSync::Preflight;

    struct Status
    {
        QStringList uncommitted;
        QSet<QString> unpublished;
        friend bool operator==(const Status &, const Status &) = default;
    };

    struct PullResult
    {
        enum class Kind { fastForwarded, upToDate, needsPublish };
        Kind kind = Kind::upToDate;
        int commits = 0; // for fastForwarded: the commits taken over
        friend bool operator==(const PullResult &, const PullResult &) = default;
    };

    struct Opened
    {
        std::shared_ptr<SiteRepository> repository;
        // the fetch at opening failed: the site runs on its local state
        bool offline = false;
    };

    ~SiteRepository();
    SiteRepository(const SiteRepository &) = delete;
    SiteRepository &operator=(const SiteRepository &) = delete;

    // Opens the working copy in `folder`, fetches and switches to the draft.
    // Refuses a repository in the middle of a Git operation; a refused
    // sign-in ends the opening, any other failed fetch opens it offline.
    // `stop` is the owner's (a window's): once it is requested, every
    // transfer of this repository, running or later, ends at once with
    // CancellationError; its local work goes on. `openingStop` ends only the
    // opening's fetch the same way.
    static QCoro::Task<Opened> open(QString folder, CredentialSource credentials, std::shared_ptr<ScriptEngine> engine,
                                    SiteSync::Author author, std::stop_token stop = {},
                                    std::stop_token openingStop = {});
    static QCoro::Task<std::shared_ptr<SiteRepository>> clone(QString address, QString folder,
                                                              CredentialSource credentials,
                                                              std::shared_ptr<ScriptEngine> engine,
                                                              SiteSync::Author author, std::stop_token stop = {});

    const QString &folder() const { return m_folder; }
    const std::optional<GitError> &openFetchError() const { return m_openFetchError; }

    QCoro::Task<bool> commit(QStringList paths, QString message);
    QCoro::Task<DraftStatus> draftStatus();
    QCoro::Task<std::optional<QString>> origin();
    QCoro::Task<> setOrigin(QString address);
    // The id of the server's live branch; none when unknown. Never throws.
    QCoro::Task<std::optional<QString>> liveCommitID();
    QCoro::Task<QString> liveBranch();
    QCoro::Task<SyncReport> syncDraft(QSet<QString> dataFiles, QSet<QString> documentFiles, DecideAll decideAll);
    QCoro::Task<SyncReport> publishLive(QSet<QString> dataFiles, QSet<QString> documentFiles,
                                        std::optional<Preflight> preflight, DecideAll decideAll);
    QCoro::Task<Status> status();
    QCoro::Task<std::vector<FileChange>> changes();
    QCoro::Task<QString> headCommitID();
    QCoro::Task<> commitAll(QString message);
    QCoro::Task<PullResult> pull();
    QCoro::Task<SyncReport> publish(QSet<QString> dataFiles, QSet<QString> documentFiles,
                                    std::optional<Preflight> preflight, DecideAll decideAll);

    // Ends the transfers running now (and the jobs already waiting for the
    // repository's thread) with CancellationError, as the owner's stop
    // would, at once; what is asked for later runs as usual. For a window
    // that closes with edits still to be saved: the save waits for nothing
    // but itself. Any thread.
    void endTransfers();

    // The attempts every synchronisation and publication may use.
    static constexpr std::int64_t maxAttempts = 3;

private:
    SiteRepository(std::unique_ptr<GitRepository> repo, QString folder, CredentialSource credentials,
                   std::shared_ptr<ScriptEngine> engine, SiteSync::Author author, std::stop_token stop);

    // Runs `job` on the repository's thread, whole, and hands back its result
    // or its exception.
    template <class F> auto perform(F job) -> QCoro::Task<std::invoke_result_t<F &>>;

    SiteSync makeSync(QSet<QString> dataFiles, QSet<QString> documentFiles);

    std::unique_ptr<GitRepository> m_repo;
    QString m_folder;
    CredentialSource m_credentials;
    std::shared_ptr<ScriptEngine> m_engine;
    SiteSync::Author m_author;
    std::optional<GitError> m_openFetchError;
    std::stop_token m_ownerStop; // the owner's: ends every transfer
    // The stop endTransfers() requests, replaced by a fresh one each time.
    struct TransferEnd;
    std::shared_ptr<TransferEnd> m_transferEnd;
    std::unique_ptr<ActorThread> m_thread; // last: its jobs end before the rest goes
};

} // namespace Ravelsund

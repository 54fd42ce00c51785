#include "Git/GitError.h"
#include "Git/GitNetworkStream.h"
#include "Git/GitRepository.h"
#include "Sync/PublishBlocked.h"
#include "Sync/SiteSync.h"
#include "Sync/UnresolvedConflicts.h"

#include <QCoreApplication>
#include <algorithm>
#include <git2.h>

namespace Ravelsund {

namespace {

const QString remotePrefix = QStringLiteral("refs/remotes/origin/");

// Whether `a` descends from `b`; a failing test counts as no.
bool descendsFrom(const GitRepository &repo, const GitOid &a, const GitOid &b)
{
    return repo.descendsFrom(a, b);
}

std::optional<GitOid> resolved(const GitRepository &repo, const QString &reference)
{
    const std::optional<QString> id = repo.commitID(reference);
    return id ? GitOid::fromString(*id) : std::nullopt;
}

} // namespace

SyncReport SiteSync::syncDraft(std::int64_t maxAttempts, const DecideAll &decideAll)
{
    const QString draft = GitRepository::draftBranch;
    if (m_repo->headBranch() != draft)
        throw GitError(-1, QCoreApplication::translate("SiteSync", "Nicht auf dem Entwurf (%1)").arg(draft),
                       GitError::Kind::other);
    for (std::int64_t attempt = 1;; ++attempt) {
        m_repo->fetch(m_credentials, m_stop);
        if (!resolved(*m_repo, remotePrefix + draft)) {
            {
                const GitNetworkStream::Transfer stoppable(m_stop);
                m_repo->push(draft, draft, m_credentials);
            }
            m_repo->setUpstream(draft);
        }
        SyncReport report = publish(maxAttempts, decideAll, std::nullopt);
        if (!integrateLive(report, decideAll))
            return report;
        try {
            {
                const GitNetworkStream::Transfer stoppable(m_stop);
                m_repo->push(m_credentials);
            }
            report.action = SyncReport::Action::merged;
            return report;
        } catch (const GitError &error) {
            if (error.kind() != GitError::Kind::pushRejected || attempt >= maxAttempts)
                throw;
        }
    }
}

bool SiteSync::integrateLive(SyncReport &report, const DecideAll &decideAll)
{
    const QString liveRef = remotePrefix + m_repo->liveBranch();
    const std::optional<GitOid> live = resolved(*m_repo, liveRef);
    if (!live)
        return false;
    const GitOid head = m_repo->oid(QStringLiteral("HEAD"));
    if (*live == head || descendsFrom(*m_repo, head, *live))
        return false;
    if (descendsFrom(*m_repo, *live, head)) {
        m_repo->moveBranch(*live, QStringLiteral("Ravelsund: Live-Stand übernommen"));
        return true;
    }

    MergeAnswers decisions;
    const SyncReport before = report;
    for (;;) {
        try {
            mergeOntoServer(report, liveRef, true, answersLookup(decisions));
            return true;
        } catch (const UnresolvedConflicts &unresolved) {
            takeDecisions(unresolved, decisions, decideAll);
            report = before;
        }
    }
}

SyncReport SiteSync::publishLive(std::int64_t maxAttempts, const std::optional<Preflight> &preflight,
                                 const DecideAll &decideAll)
{
    SyncReport report = syncDraft(maxAttempts, decideAll);
    for (std::int64_t attempt = 1;; ++attempt) {
        const GitOid head = m_repo->oid(QStringLiteral("HEAD"));
        const QString live = m_repo->liveBranch();
        const std::optional<GitOid> liveCommit = resolved(*m_repo, remotePrefix + live);
        if (liveCommit && (*liveCommit == head || descendsFrom(*m_repo, *liveCommit, head))) {
            report.action = SyncReport::Action::nothing;
            return report;
        }
        if (preflight) {
            const GitTree headTree = m_repo->tree(head);
            const QStringList changed =
                liveCommit ? m_repo->changedPaths(m_repo->tree(*liveCommit), headTree) : QStringList();
            std::vector<PublishProblem> problems = (*preflight)(changed, head, headTree);
            if (!problems.empty())
                throw PublishBlocked(std::move(problems));
        }
        try {
            // Exactly the commit that was checked goes live.
            {
                const GitNetworkStream::Transfer stoppable(m_stop);
                m_repo->push(head.toString(), live, m_credentials);
            }
            // A draft merged with others' changes on the way stays merged.
            if (report.action != SyncReport::Action::merged)
                report.action = SyncReport::Action::pushed;
            return report;
        } catch (const GitError &error) {
            if (error.kind() != GitError::Kind::pushRejected || attempt >= maxAttempts)
                throw;
        }
        report = syncDraft(maxAttempts, decideAll);
    }
}

} // namespace Ravelsund

#include "Git/GitError.h"
#include "Git/GitNetworkStream.h"
#include "Git/GitRepository.h"
#include "Sync/PublishBlocked.h"
#include "Sync/SiteSync.h"
#include "Sync/UnresolvedConflicts.h"

#include <QCoreApplication>
#include <algorithm>

namespace Ravelsund {

SiteSync::Resolve SiteSync::answersLookup(const MergeAnswers &answers)
{
    return [&answers](const MergeConflict &conflict) -> std::optional<MergeChoice> {
        const auto found = answers.find(conflict.id());
        return found == answers.end() ? std::nullopt : std::optional<MergeChoice>(found->second);
    };
}

void SiteSync::takeDecisions(const UnresolvedConflicts &unresolved, MergeAnswers &answers,
                             const DecideAll &decideAll)
{
    if (unresolved.fields().empty())
        throw unresolved;
    std::vector<MergeConflict> open;
    for (const MergeConflict &conflict : unresolved.fields()) {
        if (!answers.count(conflict.id()))
            open.push_back(conflict);
    }
    if (open.empty())
        throw UnresolvedConflicts(unresolved.fields(), unresolved.files());
    const std::optional<MergeAnswers> answer = decideAll ? decideAll(open) : std::nullopt;
    const bool decidesAny = answer && std::any_of(open.begin(), open.end(), [&](const MergeConflict &c) {
                                return answer->count(c.id()) > 0;
                            });
    if (!decidesAny)
        throw UnresolvedConflicts(unresolved.fields(), unresolved.files());
    for (const auto &[id, choice] : *answer)
        answers[id] = choice;
}

SyncReport SiteSync::publishResolving(std::int64_t maxAttempts, const Resolve &resolve,
                                      const std::optional<Preflight> &preflight)
{
    SyncReport report;
    report.attempts = 1;
    bool merged = false;
    m_repo->fetch(m_credentials, m_stop);
    for (;;) {
        const GitRepository::SyncState state = m_repo->syncState();
        if (state.ahead == 0 && state.behind == 0) {
            report.action = merged ? SyncReport::Action::merged : SyncReport::Action::nothing;
            return report;
        }
        if (state.ahead == 0) {
            m_repo->fastForward();
            report.action = merged ? SyncReport::Action::merged : SyncReport::Action::fastForwarded;
            return report;
        }
        if (state.behind > 0) {
            mergeOntoServer(report, std::nullopt, false, resolve);
            merged = true;
        }
        report.action = merged ? SyncReport::Action::merged : SyncReport::Action::pushed;

        // What is checked is what goes: the head commit, pushed by its id.
        const GitOid head = m_repo->oid(QStringLiteral("HEAD"));
        if (preflight) {
            std::vector<PublishProblem> problems = (*preflight)(m_repo->pathsNotPublished(), head, m_repo->tree(head));
            if (!problems.empty())
                throw PublishBlocked(std::move(problems));
        }
        const std::optional<QString> branch = m_repo->checkedOutBranch();
        if (!branch)
            throw GitError(-1, QCoreApplication::translate("SiteSync", "Kein Branch ausgecheckt"),
                           GitError::Kind::other);
        try {
            {
                const GitNetworkStream::Transfer stoppable(m_stop);
                m_repo->push(head.toString(), *branch, m_credentials);
            }
            return report;
        } catch (const GitError &error) {
            if (error.kind() != GitError::Kind::pushRejected || report.attempts >= maxAttempts)
                throw;
        }
        ++report.attempts;
        m_repo->fetch(m_credentials, m_stop);
    }
}

SyncReport SiteSync::publish(std::int64_t maxAttempts, const DecideAll &decideAll,
                             const std::optional<Preflight> &preflight)
{
    MergeAnswers answers;
    for (;;) {
        try {
            return publishResolving(maxAttempts, answersLookup(answers), preflight);
        } catch (const UnresolvedConflicts &unresolved) {
            takeDecisions(unresolved, answers, decideAll);
        }
    }
}

} // namespace Ravelsund

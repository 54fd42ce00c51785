#pragma once

#include "EntryDocuments/DataFile.h"
#include "Git/GitCredentials.h"
#include "Merge/MergeChoice.h"
#include "Sync/MergeConflict.h"
#include "Sync/PublishProblem.h"
#include "Sync/SyncReport.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace Ravelsund {

class UnresolvedConflicts;

class GitIndex;
struct GitOid;
class GitRepository;
class GitTree;
class ScriptEngine;

// One synchronisation or publication of a site: the repository, the script
// engine, the credentials of its transfers, the author of its commits and the
// site's data files and data documents. Runs on the thread of the site's
// repository; the script calls of its file merges wait for the engine there,
// and its callbacks are called there (they may block until the user answers).
class SiteSync
{
public:
    struct Author
    {
        QString name;
        QString email;
        friend bool operator==(const Author &, const Author &) = default;
    };

    // The result of one file's merge.
    struct EntryOutcome
    {
        // the merged text (the server's text at every undecided place)
        QString text;
        // "<path>: <place>" for every place taken from the local side unasked
        QStringList autoMerged;
        std::vector<MergeConflict> resolved;
        std::vector<MergeConflict> conflicts;

        friend bool operator==(const EntryOutcome &, const EntryOutcome &) = default;
    };

    // Asked about one contested place; none leaves it open.
    using Resolve = std::function<std::optional<MergeChoice>(const MergeConflict &)>;
    // Asked once per batch of open conflicts; answers by MergeConflict::id(),
    // none when the user decided nothing.
    using DecideAll = std::function<std::optional<MergeAnswers>(const std::vector<MergeConflict> &)>;
    // Checks what is about to go live: the changed paths, as `tree` (the tree
    // of `commit`, the commit that will be pushed) holds them. Called on the
    // repository's thread. An empty list lets the push go ahead; an error
    // ends the publication unpushed.
    using Preflight =
        std::function<std::vector<PublishProblem>(const QStringList &paths, const GitOid &commit, const GitTree &tree)>;

    SiteSync(GitRepository &repo, ScriptEngine &engine, std::optional<GitCredentials> credentials, Author author,
             QSet<QString> dataFiles, QSet<QString> documentFiles);

    // Once `stop` is requested, a fetch in progress ends with CancellationError.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // --- file merges (Merge/) ------------------------------------------------

    // Line-wise three-way merge of texts; none when the changes overlap.
    // Throws GitError.
    static std::optional<QString> mergeLines(const QString &base, const QString &server, const QString &local);
    // A Markdown/MDX entry: front-matter fields one by one, then the body.
    // Throws the script's errors.
    EntryOutcome mergeEntry(const QString &path, const QString &base, const QString &server, const QString &local,
                            const Resolve &resolve);
    // A data file of many entries, entry by entry; none when a side cannot be
    // read or the shapes differ. Throws the errors of the writes.
    std::optional<EntryOutcome> mergeDataFile(const QString &path, DataFile::Format format, const QString &base,
                                              const QString &server, const QString &local, const Resolve &resolve);
    // A data document, value by value; none when a side cannot be read.
    std::optional<EntryOutcome> mergeDocument(const QString &path, DataFile::Format format, const QString &base,
                                              const QString &server, const QString &local, const Resolve &resolve);

    // --- tree merge (Sync/SiteSync+TreeMerge.cpp) --------------------------------

    // Merges HEAD's commit with the server's commit (`serverRef`, or the
    // server's copy of HEAD's branch) in memory, file by file, and commits the
    // result on HEAD's branch: a squash commit on the server's commit, or with
    // `asMerge` a merge commit with both as parents. Appends to the report's
    // autoMerged and resolved. Throws UnresolvedConflicts (nothing committed)
    // while places or files stay open, GitError for every Git step.
    void mergeOntoServer(SyncReport &report, const std::optional<QString> &serverRef, bool asMerge,
                         const Resolve &resolve);

    // --- synchronisation and publishing (Sync/) -----------------------------------

    // Brings the checked-out branch and its server copy together (fast-forward,
    // or squash merge onto the server's commit), checks and pushes; starts over
    // when the push is rejected, up to `maxAttempts` pushes.
    SyncReport publishResolving(std::int64_t maxAttempts, const Resolve &resolve,
                                const std::optional<Preflight> &preflight);
    // The same, asking `decideAll` about the conflicts left open and running
    // again with the answers.
    SyncReport publish(std::int64_t maxAttempts, const DecideAll &decideAll, const std::optional<Preflight> &preflight);
    // The draft onto the server's draft, then the server's live branch into the draft.
    SyncReport syncDraft(std::int64_t maxAttempts, const DecideAll &decideAll);
    // Takes the server's live branch into the draft; true when the draft moved.
    bool integrateLive(SyncReport &report, const DecideAll &decideAll);
    // Synchronises, checks and pushes the draft's head to the live branch.
    SyncReport publishLive(std::int64_t maxAttempts, const std::optional<Preflight> &preflight,
                           const DecideAll &decideAll);

private:
    struct TreeMergeRun;
    // The resolve callback of one run: the answers collected so far, by id.
    static Resolve answersLookup(const MergeAnswers &answers);
    // After a run stopped on conflicts: asks `decideAll` about those still
    // unanswered and adds its answers, or rethrows when nothing new was
    // decided (or only files conflict).
    static void takeDecisions(const UnresolvedConflicts &unresolved, MergeAnswers &answers,
                              const DecideAll &decideAll);
    // One pass of mergeOntoServer; false when the branch moved meanwhile.
    bool tryMergeOntoServer(SyncReport &report, const std::optional<QString> &serverRef, bool asMerge,
                            const Resolve &resolve);
    void mergePath(TreeMergeRun &run, const QString &path, const Resolve &resolve);
    void mergeDeletedPath(TreeMergeRun &run, const QString &path, const std::optional<QString> &base,
                          const std::optional<QString> &server, const std::optional<QString> &local,
                          const Resolve &resolve);
    GitOid commitMerge(TreeMergeRun &run, bool asMerge);

    GitRepository *m_repo;
    ScriptEngine *m_engine;
    std::optional<GitCredentials> m_credentials;
    Author m_author;
    QSet<QString> m_dataFiles;
    QSet<QString> m_documentFiles;
    std::stop_token m_stop;
};

} // namespace Ravelsund

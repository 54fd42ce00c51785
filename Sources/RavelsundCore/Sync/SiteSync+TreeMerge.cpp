#include "EntryDocuments/TOMLFrontmatter.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/GitIndex.h"
#include "Git/GitRepository.h"
#include "ProjectModel/EntryFiles.h"
#include "Sync/SiteSync.h"
#include "Sync/UnresolvedConflicts.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <git2.h>

namespace Ravelsund {

namespace {

const QString trashPrefix = QStringLiteral(".ravelsund/papierkorb/");

QString extensionOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// How often a merge starts again when HEAD's branch moved while it ran.
constexpr int restartsWhenTheBranchMoved = 3;

} // namespace

// The working values of one pass of the tree merge.
struct SiteSync::TreeMergeRun
{
    SyncReport &report;
    GitOid local, server, base;
    GitTree baseTree, serverTree, localTree;
    GitIndex index;
    std::vector<MergeConflict> open;
    // paths this merge staged, restored or removed itself
    QSet<QString> settled;
};

void SiteSync::mergeOntoServer(SyncReport &report, const std::optional<QString> &serverRef, bool asMerge,
                               const Resolve &resolve)
{
    const SyncReport before = report;
    for (int attempt = 1;; ++attempt) {
        if (tryMergeOntoServer(report, serverRef, asMerge, resolve))
            return;
        // Someone moved the branch between our start and our move: what we
        // merged is stale. Start again from the branch's new head.
        report = before;
        if (attempt == restartsWhenTheBranchMoved)
            throw GitError(
                -1, QCoreApplication::translate("SiteSync", "Der Zweig wurde während des Zusammenführens verändert"),
                GitError::Kind::other);
    }
}

bool SiteSync::tryMergeOntoServer(SyncReport &report, const std::optional<QString> &serverRef, bool asMerge,
                                  const Resolve &resolve)
{
    const std::optional<QString> branch = m_repo->checkedOutBranch();
    if (!branch)
        throw GitError(-1, QCoreApplication::translate("SiteSync", "Kein Branch ausgecheckt"), GitError::Kind::other);
    const GitOid local = m_repo->oid(QStringLiteral("HEAD"));
    const GitOid server = m_repo->oid(serverRef.value_or(QStringLiteral("refs/remotes/origin/") + *branch));
    const GitOid base = m_repo->mergeBase(local, server);
    GitTree baseTree = m_repo->tree(base);
    GitTree serverTree = m_repo->tree(server);
    GitTree localTree = m_repo->tree(local);

    TreeMergeRun run{report, local, server, base, baseTree, serverTree, localTree,
                     m_repo->mergeTrees(baseTree, serverTree, localTree), {}, {}};

    const QStringList serverChanges = m_repo->changedPaths(baseTree, serverTree);
    const QSet<QString> localChanges = [&] {
        const QStringList list = m_repo->changedPaths(baseTree, localTree);
        return QSet<QString>(list.begin(), list.end());
    }();
    QStringList both;
    for (const QString &path : serverChanges) {
        if (localChanges.contains(path))
            both << path;
    }
    std::sort(both.begin(), both.end());
    for (const QString &path : both)
        mergePath(run, path, resolve);

    QSet<QString> named;
    for (const MergeConflict &conflict : run.open)
        named.insert(conflict.path);
    QStringList files;
    for (const QString &path : run.index.conflictPaths()) {
        if (!named.contains(path))
            files << path;
    }
    if (!run.open.empty() || !files.isEmpty())
        throw UnresolvedConflicts(run.open, files);

    const GitOid commit = commitMerge(run, asMerge);
    return m_repo->moveBranch(commit, QStringLiteral("Ravelsund: abgeglichen"), local);
}

void SiteSync::mergePath(TreeMergeRun &run, const QString &path, const Resolve &resolve)
{
    const QString extension = extensionOf(path);
    if (!EntryFiles::frontmatter().contains(extension) && !m_dataFiles.contains(path) &&
        !m_documentFiles.contains(path))
        return; // no site content: libgit2's result stands
    const std::optional<QString> base = run.baseTree.text(path);
    if (!base)
        return; // added on both sides
    const std::optional<QString> server = run.serverTree.text(path);
    const std::optional<QString> local = run.localTree.text(path);
    if (!server && !local)
        return;
    if (!server || !local) {
        mergeDeletedPath(run, path, base, server, local, resolve);
        return;
    }

    const std::optional<DataFile::Format> format = DataFile::formatOfPath(path);
    if (format == DataFile::Format::Toml)
        return;
    if (hasTOMLFrontmatter(*base) || hasTOMLFrontmatter(*server) || hasTOMLFrontmatter(*local))
        return;
    std::optional<EntryOutcome> outcome;
    if (m_dataFiles.contains(path) && format)
        outcome = mergeDataFile(path, *format, *base, *server, *local, resolve);
    else if (m_documentFiles.contains(path) && format)
        outcome = mergeDocument(path, *format, *base, *server, *local, resolve);
    else
        outcome = mergeEntry(path, *base, *server, *local, resolve);
    if (!outcome)
        return;
    run.report.autoMerged += outcome->autoMerged;
    run.report.resolved.insert(run.report.resolved.end(), outcome->resolved.begin(), outcome->resolved.end());
    run.open.insert(run.open.end(), outcome->conflicts.begin(), outcome->conflicts.end());
    if (outcome->conflicts.empty()) {
        run.index.put(path, outcome->text, *m_repo);
        run.settled.insert(path);
    }
}

void SiteSync::mergeDeletedPath(TreeMergeRun &run, const QString &path, const std::optional<QString> &base,
                                const std::optional<QString> &server, const std::optional<QString> &local,
                                const Resolve &resolve)
{
    const bool serverDeleted = !server;
    const GitTree &deletingTree = serverDeleted ? run.serverTree : run.localTree;
    const QString trashPath = trashPrefix + path;
    if (const std::optional<QString> trashCopy = deletingTree.text(trashPath)) {
        // The deleting side moved the file into the project trash: carry the
        // other side's change into the trash copy.
        const QString &serverText = serverDeleted ? *trashCopy : *server;
        const QString &localText = serverDeleted ? *local : *trashCopy;
        const std::optional<DataFile::Format> format = DataFile::formatOfPath(path);
        std::optional<EntryOutcome> outcome;
        if (m_documentFiles.contains(path) && format)
            outcome = mergeDocument(trashPath, *format, *base, serverText, localText, resolve);
        else
            outcome = mergeEntry(trashPath, *base, serverText, localText, resolve);
        if (outcome) {
            run.report.resolved.insert(run.report.resolved.end(), outcome->resolved.begin(), outcome->resolved.end());
            run.open.insert(run.open.end(), outcome->conflicts.begin(), outcome->conflicts.end());
            if (outcome->conflicts.empty()) {
                run.index.removeEntry(path);
                run.index.put(trashPath, outcome->text, *m_repo);
                run.settled.insert(path);
                run.settled.insert(trashPath);
                run.report.autoMerged
                    << QCoreApplication::translate("SiteSync", "%1: Änderung in den Papierkorb übernommen").arg(path);
            }
            return;
        }
    }

    MergeConflict question{path, std::nullopt, JSONValue(*base),
                           server ? std::optional<JSONValue>(JSONValue(*server)) : std::nullopt,
                           local ? std::optional<JSONValue>(JSONValue(*local)) : std::nullopt};
    const std::optional<MergeChoice> choice = resolve ? resolve(question) : std::nullopt;
    if (!choice) {
        run.open.push_back(std::move(question));
        return;
    }
    const GitTree &chosen = *choice == MergeChoice::server ? run.serverTree : run.localTree;
    if (chosen.text(path))
        run.index.restoreEntry(path, chosen, *m_repo, run.settled, &deletingTree);
    else
        run.index.removeEntry(path);
    run.settled.insert(path);
    run.report.resolved.push_back(std::move(question));
}

GitOid SiteSync::commitMerge(TreeMergeRun &run, bool asMerge)
{
    const GitOid mergedTree = m_repo->writeTree(run.index, run.serverTree);

    // Uncommitted changes must not stand where the merge changes files. Only
    // those files are looked at in the working folder, not all of them.
    {
        const QStringList changing = m_repo->changedPaths(run.localTree, m_repo->treeWithID(mergedTree));
        QStringList inTheWay = m_repo->changedPaths(changing);
        if (!inTheWay.isEmpty()) {
            std::sort(inTheWay.begin(), inTheWay.end());
            throw GitError(GIT_ECONFLICT,
                           QCoreApplication::translate("SiteSync", "Ungesicherte Änderungen im Arbeitsverzeichnis: ") +
                               inTheWay.join(QStringLiteral(", ")),
                           GitError::Kind::localChanges);
        }
    }

    if (asMerge) {
        const QString message =
            QStringLiteral("Live-Stand (") + m_repo->liveBranch() + QStringLiteral(") in den Entwurf übernommen");
        return m_repo->createMergeCommit(mergedTree, {run.local, run.server}, message, m_author.name, m_author.email);
    }
    const QString message = m_repo->combinedMessage(run.local, run.base);
    return m_repo->createMergeCommit(mergedTree, {run.server}, message, m_author.name, m_author.email);
}

} // namespace Ravelsund

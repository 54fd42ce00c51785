/*
 * Supplies the steps for joining two lines of history and for describing the result. mergeBase
 * finds the common ancestor, mergeTrees merges three trees into an index in memory, and writeTree
 * stores that index as a tree. None of these touches the working folder or a branch. moveBranch
 * does both, and only while HEAD is still at the commit its caller started from.
 */
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/GitIndex.h"
#include "Git/GitRepository.h"

#include <QStringList>
#include <git2.h>
#include <vector>

namespace Ravelsund {

namespace {

using namespace GitHandles;
using Walk = GitHandle<git_revwalk, git_revwalk_free>;

// The first non-empty line of a message, or the whole message when it has none.
QString summaryOf(const QString &message)
{
    const QStringList lines = message.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? message : lines.first();
}

} // namespace

// For A-B-C and A-B-D this is B. Two histories without a common commit have no base, and the check
// throws.
GitOid GitRepository::mergeBase(const GitOid &a, const GitOid &b) const
{
    git_oid one, two, base;
    a.copyTo(one);
    b.copyTo(two);
    GitError::check(git_merge_base(&base, raw(), &one, &two), QStringLiteral("Gemeinsamen Ausgangspunkt finden"));
    return GitOid::from(base);
}

// Describes the commits that from has and since lacks. One commit keeps its message in full;
// several become a heading with their number and one line for each, oldest first.
QString GitRepository::combinedMessage(const GitOid &from, const GitOid &since) const
{
    Walk walk;
    const QString step = QStringLiteral("Historie");
    GitError::check(git_revwalk_new(walk.out(), raw()), step);
    // Topological order reversed puts parents before their children, so the list reads from the
    // oldest change to the newest.
    GitError::check(git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE), step);
    git_oid head, base;
    from.copyTo(head);
    since.copyTo(base);
    GitError::check(git_revwalk_push(walk.get(), &head), step);
    // Hides since together with all its ancestors: with A-B-C-D, from = D and since = B leave C
    // and D.
    GitError::check(git_revwalk_hide(walk.get(), &base), step);

    QStringList messages;
    git_oid id;
    while (git_revwalk_next(&id, walk.get()) == 0) {
        CommitObject commit;
        if (git_commit_lookup(commit.out(), raw(), &id) != 0)
            continue;
        const char *message = git_commit_message(commit.get());
        messages << (message ? QString::fromUtf8(message) : QString());
    }
    // Happens, for example, when from and since are the same commit.
    if (messages.isEmpty())
        return headMessage();
    if (messages.size() == 1)
        return messages.first();
    QStringList lines;
    for (const QString &message : messages)
        lines << QStringLiteral("- ") + summaryOf(message);
    return QString::number(messages.size()) + QStringLiteral(" Änderungen zusammengefasst\n\n") + lines.join(u'\n') +
           u'\n';
}

QString GitRepository::headMessage() const
{
    const GitOid head = oid(QStringLiteral("HEAD"));
    git_oid id;
    head.copyTo(id);
    CommitObject commit;
    GitError::check(git_commit_lookup(commit.out(), raw(), &id), QStringLiteral("Commit lesen"));
    const char *message = git_commit_message(commit.get());
    // The text belongs to the commit object, which is freed on return, so it is copied into a
    // QString first.
    return message ? QString::fromUtf8(message) : QString();
}

// Lists what HEAD's side changed since it parted from the server. Comparing with the base rather
// than the server's commit leaves out files changed only there: if the server changed a.html and
// HEAD b.html, only b.html is listed. Without a checked-out branch the list is empty.
QStringList GitRepository::pathsNotPublished() const
{
    const std::optional<QString> branch = checkedOutBranch();
    if (!branch)
        return {};
    const GitOid head = oid(QStringLiteral("HEAD"));
    const GitOid server = oid(QStringLiteral("refs/remotes/origin/") + *branch);
    const GitOid base = mergeBase(head, server);
    return changedPaths(tree(base), tree(head));
}

// Moves the current branch and the files from expected to commitId. False means that HEAD was
// elsewhere from the start and nothing was touched, so the caller has to work out its result anew.
bool GitRepository::moveBranch(const GitOid &commitId, const QString &reflog, const GitOid &expected)
{
    Reference head;
    GitError::check(git_repository_head(head.out(), raw()), QStringLiteral("HEAD"));
    // git_reference_target returns null for a symbolic reference, so the chain is followed to the
    // direct one before the result is dereferenced. Its name is also the branch that gets set
    // below.
    Reference resolved;
    GitError::check(git_reference_resolve(resolved.out(), head.get()), QStringLiteral("HEAD"));
    if (GitOid::from(*git_reference_target(resolved.get())) != expected)
        return false;
    // Only the files that differ between the two commits can change: the
    // checkout looks at those alone instead of every file of the folder.
    const QStringList differing = changedPaths(tree(expected), tree(commitId));
    checkoutCommit(commitId, QStringLiteral("Dateien aktualisieren"), &differing);
    git_oid id, old;
    commitId.copyTo(id);
    expected.copyTo(old);
    // Set only if the branch still points where the caller started.
    Reference moved;
    // The 1 allows an existing reference to be replaced, and old restricts that to the expected
    // commit. A branch that moved in the meantime makes this throw rather than return false.
    GitError::check(git_reference_create_matching(moved.out(), raw(), git_reference_name(resolved.get()), &id, 1, &old,
                                                  reflog.toUtf8().constData()),
                    QStringLiteral("Branch setzen"));
    return true;
}

// A conflict is not an error here: it is recorded as conflict entries in the returned index, which
// the caller has to look for before writing a tree.
GitIndex GitRepository::mergeTrees(const GitTree &ancestor, const GitTree &ours, const GitTree &theirs) const
{
    git_index *merged = nullptr;
    GitError::check(git_merge_trees(&merged, raw(), ancestor.raw(), ours.raw(), theirs.raw(), nullptr),
                    QStringLiteral("Zusammenführen"));
    return GitIndex(merged);
}

// Throws when the index still contains conflicts, as a tree cannot express them.
GitOid GitRepository::writeTree(const GitIndex &index) const
{
    git_oid treeId;
    GitError::check(git_index_write_tree_to(&treeId, index.raw(), raw()), QStringLiteral("Baum schreiben"));
    return GitOid::from(treeId);
}

// Gives the same tree as the form above but starts from near and applies only the differences, so
// unchanged folders are reused. The choice of near affects the effort, not the result.
GitOid GitRepository::writeTree(const GitIndex &index, const GitTree &near) const
{
    using namespace GitHandles;
    Diff diff;
    GitError::check(git_diff_tree_to_index(diff.out(), raw(), near.raw(), index.raw(), nullptr),
                    QStringLiteral("Baum schreiben"));
    const size_t count = git_diff_num_deltas(diff.get());
    // The updates only point to paths owned by diff, which therefore has to outlive the call that
    // creates the tree.
    std::vector<git_tree_update> updates;
    updates.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff.get(), i);
        switch (delta->status) {
        case GIT_DELTA_DELETED:
            updates.push_back({GIT_TREE_UPDATE_REMOVE, {}, GIT_FILEMODE_UNREADABLE, delta->old_file.path});
            break;
        case GIT_DELTA_ADDED:
        case GIT_DELTA_MODIFIED:
            updates.push_back({GIT_TREE_UPDATE_UPSERT, delta->new_file.id, git_filemode_t(delta->new_file.mode),
                               delta->new_file.path});
            break;
        case GIT_DELTA_TYPECHANGE:
            updates.push_back({GIT_TREE_UPDATE_UPSERT, delta->new_file.id, git_filemode_t(delta->new_file.mode),
                               delta->new_file.path});
            break;
        default:
            // Anything else (an entry still in conflict): the plain way,
            // with its own errors.
            return writeTree(index);
        }
    }
    // A file that became a folder or the other way round: the plain way
    // (an update list may not remove and fill the same place).
    for (const git_tree_update &removed : updates) {
        if (removed.action != GIT_TREE_UPDATE_REMOVE)
            continue;
        // The added slash makes the comparison go by whole names: removing "seite" and putting
        // "seite/a.html" collide, while "seiten/a.html" does not. A path both removed and put
        // matches as well.
        const QByteArray gone = QByteArray(removed.path) + '/';
        for (const git_tree_update &put : updates) {
            const QByteArray path = QByteArray(put.path) + '/';
            if (put.action == GIT_TREE_UPDATE_UPSERT && (path.startsWith(gone) || gone.startsWith(path)))
                return writeTree(index);
        }
    }
    git_oid treeId;
    GitError::check(git_tree_create_updated(&treeId, raw(), near.raw(), updates.size(), updates.data()),
                    QStringLiteral("Baum schreiben"));
    return GitOid::from(treeId);
}

// True only when b is a real ancestor of a. The same commit twice gives false, and so does a
// failed lookup, whose message is then cleared.
bool GitRepository::descendsFrom(const GitOid &a, const GitOid &b) const
{
    git_oid one, two;
    a.copyTo(one);
    b.copyTo(two);
    const bool descends = git_graph_descendant_of(raw(), &one, &two) == 1;
    git_error_clear();
    return descends;
}

} // namespace Ravelsund

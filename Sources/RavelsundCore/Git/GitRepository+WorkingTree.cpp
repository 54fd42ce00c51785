/*
 * Reads and changes the working folder of a repository: it lists differences, commits everything,
 * compares HEAD with the server's copy and moves the branch. Status queries go through
 * readStatus() into a list that the caller owns, and chosenDelta() picks the half of an entry that
 * supplies its path. commitAll() runs from folder to index to tree to commit, and each stage needs
 * the previous one finished. fastForward() relies on syncState() to rule out diverged histories,
 * then moveBranch() updates the files before the reference. Two trees are compared without the
 * working folder, by a recursive walk that skips equal folders. libgit2 return codes mostly pass
 * through GitError::check(), which carries a German label for the failed step.
 */
#include "Foundation/TextOrder.h"
#include "Foundation/WriteLeftovers.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/GitRepository.h"

#include <QSet>
#include <algorithm>
#include <git2.h>
#include <memory>

namespace Ravelsund {

namespace {

using namespace GitHandles;

// Code-point order of the canonically composed paths (byte order for ASCII).
bool pathLess(const QString &a, const QString &b)
{
    // Normalizing first makes both spellings of an umlaut rank alike: "ä" as U+00E4 and as "a"
    // plus U+0308 become the same text. Two such paths compare as equal, so neither sorts before
    // the other.
    return TextOrder::codePointLess(a.normalized(QString::NormalizationForm_C),
                                    b.normalized(QString::NormalizationForm_C));
}

// Fills a list owned by the caller, whose entries stay valid only as long as that list. A null
// `paths` means the whole folder.
void readStatus(git_repository *repo, unsigned int flags, StatusList &list, const git_strarray *paths = nullptr)
{
    git_status_options options;
    GitError::check(git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION), QStringLiteral("Status-Optionen"));
    options.flags = flags;
    if (paths) {
        // Copies just the pointer and the count, so the caller's array must outlive the status
        // call below.
        options.pathspec = *paths;
        // Takes each path literally; otherwise a file named "a[1].md" would be read as a pattern
        // and match "a1.md" instead.
        options.flags |= GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
    }
    GitError::check(git_status_list_new(list.out(), repo, &options), QStringLiteral("Status"));
}

// Paths as libgit2 takes a list of them; lives as long as the object.
class PathArray
{
public:
    // Builds three layers that depend on each other: m_array points into m_pointers, whose
    // elements point into the buffers of m_bytes. Use the object where it was built, because a
    // copied m_array would still refer to the pointer table of the source object.
    explicit PathArray(const QStringList &paths)
    {
        m_bytes.reserve(paths.size());
        for (const QString &path : paths)
            m_bytes.push_back(path.toUtf8());
        // A second pass, after the last byte array is in place, so that each pointer is taken from
        // the buffer that is kept.
        for (QByteArray &bytes : m_bytes)
            m_pointers.push_back(bytes.data());
        m_array.strings = m_pointers.data();
        m_array.count = m_pointers.size();
    }
    const git_strarray *get() const { return &m_array; }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<char *> m_pointers;
    git_strarray m_array{};
};

// An entry can carry two differences, HEAD to index and index to working folder. The second is
// preferred because it describes the file as it is on disk now; the first serves for changes that
// are fully staged. The result belongs to the status list and must not be freed.
const git_diff_delta *chosenDelta(const git_status_entry *entry)
{
    if (!entry)
        return nullptr;
    return entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
}

// The paths of a status list, sorted.
QStringList pathsOf(const StatusList &list)
{
    QStringList paths;
    const size_t count = git_status_list_entrycount(list.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = chosenDelta(git_status_byindex(list.get(), i));
        // Deleted files pass this test too, since libgit2 fills in the new side's path for a
        // deletion as well.
        if (delta && delta->new_file.path)
            paths << QString::fromUtf8(delta->new_file.path);
    }
    std::sort(paths.begin(), paths.end(), pathLess);
    return paths;
}

} // namespace

QStringList GitRepository::changedPaths() const
{
    StatusList list;
    // Without the recurse flag a new folder would appear as one entry such as "new/" instead of
    // one path per file. Rename detection is not requested, so a moved file counts as two paths,
    // the old and the new.
    readStatus(raw(), GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS, list);
    return pathsOf(list);
}

QStringList GitRepository::changedPaths(const QStringList &among) const
{
    // No paths would mean every path to libgit2.
    if (among.isEmpty())
        return {};
    // Has to be a named object: the status call reads the strings through the pointer from get().
    const PathArray paths(among);
    StatusList list;
    readStatus(raw(), GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS, list, paths.get());
    return pathsOf(list);
}

std::vector<FileChange> GitRepository::changes() const
{
    StatusList list;
    readStatus(raw(),
               GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                   GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_RENAMES_INDEX_TO_WORKDIR,
               list);
    std::vector<FileChange> result;
    const size_t count = git_status_list_entrycount(list.get());
    for (size_t i = 0; i < count; ++i) {
        const git_status_entry *entry = git_status_byindex(list.get(), i);
        const git_diff_delta *delta = chosenDelta(entry);
        if (!delta || !delta->new_file.path)
            continue;
        FileChange change;
        change.path = QString::fromUtf8(delta->new_file.path);
        const unsigned status = entry->status;
        const QString oldPath = delta->old_file.path ? QString::fromUtf8(delta->old_file.path) : QString();
        // The status flags cover both halves of the entry, but the delta is only one of them.
        // Comparing the two paths makes sure that the chosen half really holds the rename, so
        // oldPath never equals path.
        if ((status & (GIT_STATUS_INDEX_RENAMED | GIT_STATUS_WT_RENAMED)) && delta->old_file.path &&
            oldPath != change.path) {
            change.kind = FileChange::Kind::renamed;
            change.oldPath = oldPath;
        } else if (status & (GIT_STATUS_INDEX_NEW | GIT_STATUS_WT_NEW)) {
            change.kind = FileChange::Kind::added;
        } else if (status & (GIT_STATUS_INDEX_DELETED | GIT_STATUS_WT_DELETED)) {
            change.kind = FileChange::Kind::deleted;
        } else {
            // Everything left over lands here, including a change of type such as a file replaced
            // by a link.
            change.kind = FileChange::Kind::modified;
        }
        result.push_back(std::move(change));
    }
    // Stable, so paths that pathLess() holds equal keep the order in which libgit2 listed them.
    std::stable_sort(result.begin(), result.end(),
                     [](const FileChange &a, const FileChange &b) { return pathLess(a.path, b.path); });
    return result;
}

// Does not compare the new tree with the parent's, so a call with nothing changed still creates a
// commit, with the same tree as its parent. Callers that don't want this have to check
// changedPaths() first.
GitRepository::Commit GitRepository::commitAll(const QString &message, const QString &name, const QString &email)
{
    Index index;
    GitError::check(git_repository_index(index.out(), raw()), QStringLiteral("Index"));
    // The handle caches the index; start from what is on disk now.
    GitError::check(git_index_read(index.get(), 0), QStringLiteral("Index"));
    // Writable arrays because git_strarray takes non-const char pointers. Both must live until the
    // last call that uses the pathspec.
    char pattern[] = "*";
    char *patterns[] = {pattern};
    const git_strarray pathspec{patterns, 1};
    // What an interrupted save left beside a file is no part of the site:
    // it stays out unless it is tracked already.
    struct Staging
    {
        git_index *index;
        QString root;
    } staging{index.get(), QString::fromUtf8(git_repository_workdir(raw()))};
    // Captures nothing, as only such a lambda converts to the C function pointer libgit2 expects;
    // its data comes through the payload instead. For libgit2, 0 stages the path and 1 skips it
    // without ending the run.
    const auto skipLeftovers = [](const char *path, const char *, void *payload) -> int {
        const Staging &staging = *static_cast<const Staging *>(payload);
        // Stage 0 is the normal, unconflicted entry. A hit means the path is tracked, so it is
        // staged whatever its name looks like.
        if (git_index_get_bypath(staging.index, path, 0))
            return 0;
        return WriteLeftovers::isLeftover(staging.root + QString::fromUtf8(path)) ? 1 : 0;
    };
    GitError::check(git_index_add_all(index.get(), &pathspec, GIT_INDEX_ADD_DEFAULT, skipLeftovers, &staging),
                    QStringLiteral("Dateien vormerken"));
    // Works from the paths already in the index, refreshing them or dropping those gone from disk.
    // It needs no filter, since it cannot bring in a file that the callback has just kept out.
    GitError::check(git_index_update_all(index.get(), &pathspec, nullptr, nullptr),
                    QStringLiteral("Löschungen vormerken"));
    // The staging reaches the disk before the commit exists. If writing the tree or the commit
    // fails after this, the files stay staged and the branch still points at its old commit.
    GitError::check(git_index_write(index.get()), QStringLiteral("Index schreiben"));
    git_oid treeId;
    GitError::check(git_index_write_tree(&treeId, index.get()), QStringLiteral("Baum schreiben"));
    Tree tree;
    GitError::check(git_tree_lookup(tree.out(), raw(), &treeId), QStringLiteral("Baum lesen"));

    CommitObject parent;
    // The call answers 1 for an unborn branch and a negative number for an error. Comparing with 1
    // sends the error case into the lookup below, which then reports it, instead of silently
    // creating a commit without a parent.
    if (git_repository_head_unborn(raw()) != 1) {
        git_oid headId;
        GitError::check(git_reference_name_to_id(&headId, raw(), "HEAD"), QStringLiteral("HEAD auflösen"));
        GitError::check(git_commit_lookup(parent.out(), raw(), &headId), QStringLiteral("Elterncommit"));
    }
    std::vector<const git_commit *> parents;
    // Still null on an unborn branch; the empty list then makes this the first commit of the
    // history.
    if (parent.get())
        parents.push_back(parent.get());
    writeCommit("HEAD", tree.get(), parents, message, name, email);
    return headCommit();
}

// Uses one signature as author and committer, so both carry the same time. With a reference name,
// libgit2 also requires the first parent to be that reference's current commit and fails
// otherwise; with null it writes the commit and moves nothing.
GitOid GitRepository::writeCommit(const char *updateRef, const git_tree *tree, std::vector<const git_commit *> parents,
                                  const QString &message, const QString &name, const QString &email)
{
    Signature signature;
    GitError::check(git_signature_now(signature.out(), name.toUtf8().constData(), email.toUtf8().constData()),
                    QStringLiteral("Signatur"));
    git_oid commitId;
    GitError::check(git_commit_create(&commitId, raw(), updateRef, signature.get(), signature.get(), "UTF-8",
                                      message.toUtf8().constData(), tree, parents.size(), parents.data()),
                    QStringLiteral("Commit anlegen"));
    return GitOid::from(commitId);
}

GitRepository::Commit GitRepository::headCommit() const
{
    git_oid headId;
    GitError::check(git_reference_name_to_id(&headId, raw(), "HEAD"), QStringLiteral("HEAD auflösen"));
    CommitObject commit;
    GitError::check(git_commit_lookup(commit.out(), raw(), &headId), QStringLiteral("Commit lesen"));
    Commit result;
    // libgit2 returns a buffer that it reuses on later calls, so the text is copied at once.
    result.id = QString::fromLatin1(git_oid_tostr_s(&headId));
    if (const char *summary = git_commit_summary(commit.get()))
        result.summary = QString::fromUtf8(summary);
    if (const git_signature *author = git_commit_author(commit.get()); author && author->name)
        result.author = QString::fromUtf8(author->name);
    return result;
}

// Compares local references only and contacts no server, so the answer is as recent as the last
// fetch. Two own commits since the histories parted and three on the server's side give ahead 2
// and behind 3. A missing branch or a missing remote-tracking reference is an error, not a zero.
GitRepository::SyncState GitRepository::syncState() const
{
    const std::optional<QString> branch = checkedOutBranch();
    if (!branch)
        throw GitError(-1, QStringLiteral("Kein Branch ausgecheckt"), GitError::Kind::other);
    git_oid headId, remoteId;
    GitError::check(git_reference_name_to_id(&headId, raw(), "HEAD"), QStringLiteral("HEAD auflösen"));
    GitError::check(git_reference_name_to_id(&remoteId, raw(), ("refs/remotes/origin/" + *branch).toUtf8().constData()),
                    QStringLiteral("origin/") + *branch);
    size_t ahead = 0, behind = 0;
    GitError::check(git_graph_ahead_behind(&ahead, &behind, raw(), &headId, &remoteId),
                    QStringLiteral("Vergleich mit Server"));
    return SyncState{int(ahead), int(behind)};
}

void GitRepository::fastForward()
{
    const SyncState state = syncState();
    // Tested before `ahead`, so a branch with only unpublished commits, such as ahead 2 and behind
    // 0, returns quietly. Ahead 2 and behind 3 reaches the exception, and ahead 0 and behind 3
    // moves the branch.
    if (state.behind <= 0)
        return;
    if (state.ahead != 0)
        throw GitError(GIT_ENONFASTFORWARD,
                       QStringLiteral("Lokale und Server-Änderungen müssen zusammengeführt werden"),
                       GitError::Kind::pushRejected);
    // Dereferencing the branch relies on syncState() above, which throws when none is checked out.
    moveBranch(oid(QStringLiteral("refs/remotes/origin/") + *checkedOutBranch()),
               QStringLiteral("Ravelsund: vorgespult"));
}

// --- objects and references ---------------------------------------------

std::optional<GitOid> GitRepository::resolve(const QString &referenceName) const
{
    git_oid id;
    if (git_reference_name_to_id(&id, raw(), referenceName.toUtf8().constData()) != 0)
        return std::nullopt;
    return GitOid::from(id);
}

std::optional<QString> GitRepository::checkedOutBranch() const
{
    std::optional<QString> branch = headBranch();
    // The name alone is not enough, because a real branch could be called "HEAD" too; the second
    // test tells them apart. An empty headBranch() fails the comparison and is passed on as it is.
    if (branch == QLatin1String("HEAD") && git_repository_head_detached(raw()) == 1)
        return std::nullopt;
    return branch;
}

GitOid GitRepository::oid(const QString &referenceName) const
{
    git_oid id;
    GitError::check(git_reference_name_to_id(&id, raw(), referenceName.toUtf8().constData()),
                    referenceName + QStringLiteral(" auflösen"));
    return GitOid::from(id);
}

GitTree GitRepository::tree(const GitOid &commitId) const
{
    git_oid id;
    commitId.copyTo(id);
    CommitObject commit;
    GitError::check(git_commit_lookup(commit.out(), raw(), &id), QStringLiteral("Commit lesen"));
    git_tree *tree = nullptr;
    GitError::check(git_commit_tree(&tree, commit.get()), QStringLiteral("Baum lesen"));
    // The new object takes over the raw tree. Passing the shared handle along keeps the repository
    // open for as long as the tree is in use.
    return GitTree(tree, m_handle);
}

GitTree GitRepository::treeWithID(const GitOid &treeId) const
{
    git_oid id;
    treeId.copyTo(id);
    git_tree *tree = nullptr;
    GitError::check(git_tree_lookup(&tree, raw(), &id), QStringLiteral("Baum lesen"));
    return GitTree(tree, m_handle);
}

namespace {

// The differing file paths of two trees, found by walking only the folders
// whose object differs: a change of ten files in a tree of ten thousand
// reads the few folders on their way, not every entry (as a diff would).
// Files are blobs, links and submodules; a file differs in its object or its
// mode. Either tree may be none (empty).
class TreeDifference
{
public:
    // Keeps a reference to the caller's set, which must outlive this object. Paths are only ever
    // added, so the set may already hold some.
    TreeDifference(git_repository *repo, QSet<QString> &paths) : m_repo(repo), m_paths(paths) {}

    // The first loop handles entries that are gone or differ, the second those that exist only in
    // `to`. `prefix` is empty at the root and ends with a slash below it, such as "blog/2024/".
    void compare(const git_tree *from, const git_tree *to, const QByteArray &prefix)
    {
        const size_t fromCount = from ? git_tree_entrycount(from) : 0;
        for (size_t i = 0; i < fromCount; ++i) {
            const git_tree_entry *entry = git_tree_entry_byindex(from, i);
            const char *name = git_tree_entry_name(entry);
            const git_tree_entry *other = to ? git_tree_entry_byname(to, name) : nullptr;
            if (!other) {
                addAll(entry, prefix);
                continue;
            }
            // Equal ids mean equal content, for a folder including everything below it, so whole
            // subtrees are skipped here. The mode is compared as well because a file that merely
            // becomes executable keeps its id.
            if (git_oid_equal(git_tree_entry_id(entry), git_tree_entry_id(other)) &&
                git_tree_entry_filemode(entry) == git_tree_entry_filemode(other))
                continue;
            const bool folder = git_tree_entry_type(entry) == GIT_OBJECT_TREE;
            const bool otherFolder = git_tree_entry_type(other) == GIT_OBJECT_TREE;
            if (folder && otherFolder) {
                // Both trees must stay alive during the recursion, since the entries visited there
                // belong to them.
                Tree a = lookup(entry), b = lookup(other);
                compare(a.get(), b.get(), prefix + name + '/');
            } else if (!folder && !otherFolder) {
                m_paths.insert(QString::fromUtf8(prefix + name));
            } else {
                // A file became a folder or the reverse, so both sides count. If "x" was a file
                // and is now a folder holding "y", the result has "x" and "x/y".
                addAll(entry, prefix);
                addAll(other, prefix);
            }
        }
        const size_t toCount = to ? git_tree_entrycount(to) : 0;
        for (size_t i = 0; i < toCount; ++i) {
            const git_tree_entry *entry = git_tree_entry_byindex(to, i);
            // Names present on both sides were settled in the first loop, so only additions
            // remain.
            if (!from || !git_tree_entry_byname(from, git_tree_entry_name(entry)))
                addAll(entry, prefix);
        }
    }

private:
    Tree lookup(const git_tree_entry *entry)
    {
        Tree tree;
        GitError::check(git_tree_lookup(tree.out(), m_repo, git_tree_entry_id(entry)), QStringLiteral("Unterschiede"));
        return tree;
    }

    // The entry's path, or every file below it when it is a folder.
    void addAll(const git_tree_entry *entry, const QByteArray &prefix)
    {
        const QByteArray path = prefix + git_tree_entry_name(entry);
        // A submodule ends here like a file: its commit is not in this repository and could not be
        // looked up as a tree.
        if (git_tree_entry_type(entry) != GIT_OBJECT_TREE) {
            m_paths.insert(QString::fromUtf8(path));
            return;
        }
        const Tree tree = lookup(entry);
        const size_t count = git_tree_entrycount(tree.get());
        for (size_t i = 0; i < count; ++i)
            addAll(git_tree_entry_byindex(tree.get(), i), path + '/');
    }

    git_repository *m_repo;
    QSet<QString> &m_paths;
};

} // namespace

QStringList GitRepository::changedPaths(const GitTree &from, const GitTree &to) const
{
    QSet<QString> paths;
    TreeDifference(raw(), paths).compare(from.raw(), to.raw(), QByteArray());
    // A QSet has no defined order, so the sort below is what makes the result repeatable.
    QStringList result(paths.begin(), paths.end());
    std::sort(result.begin(), result.end(), pathLess);
    return result;
}

// Changes files and index but not HEAD; moving the branch is left to setHead(). A null `onlyPaths`
// means the whole tree, while an empty list means no file at all.
void GitRepository::checkoutCommit(const GitOid &commitId, const QString &step, const QStringList *onlyPaths)
{
    git_oid id;
    commitId.copyTo(id);
    Object commit;
    GitError::check(git_object_lookup(commit.out(), raw(), &id, GIT_OBJECT_COMMIT), QStringLiteral("Commit"));
    git_checkout_options options;
    GitError::check(git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION),
                    QStringLiteral("Checkout-Optionen"));
    // Named constant on purpose: in libgit2 1.x the value 0 is a dry run.
    options.checkout_strategy = GIT_CHECKOUT_SAFE;
    // Declared outside the block because `options` borrows its strings until the checkout call has
    // returned.
    std::optional<PathArray> paths;
    if (onlyPaths) {
        if (onlyPaths->isEmpty())
            return; // nothing differs: no list would mean every file
        paths.emplace(*onlyPaths);
        options.paths = *paths->get();
        options.checkout_strategy |= GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
    }
    GitError::check(git_checkout_tree(raw(), commit.get(), &options), step);
}

// The order matters. A safe checkout judges local changes against the commit HEAD names, so moving
// HEAD first would make the old files look like the user's edits. If the checkout refuses, the
// exception also leaves the branch where it was.
void GitRepository::moveBranch(const GitOid &commitId, const QString &reflog)
{
    checkoutCommit(commitId, QStringLiteral("Dateien aktualisieren"));
    setHead(commitId, reflog);
}

void GitRepository::setHead(const GitOid &commitId, const QString &reflog)
{
    Reference head;
    // Yields the branch that HEAD points to, so the branch moves and HEAD stays attached to it.
    // With a detached HEAD it is HEAD itself that moves, and on an unborn branch the call fails.
    GitError::check(git_repository_head(head.out(), raw()), QStringLiteral("HEAD"));
    git_oid id;
    commitId.copyTo(id);
    Reference moved;
    GitError::check(git_reference_set_target(moved.out(), head.get(), &id, reflog.toUtf8().constData()),
                    QStringLiteral("Branch setzen"));
}

} // namespace Ravelsund

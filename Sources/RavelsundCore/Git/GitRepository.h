#pragma once

#include "Git/FileChange.h"
#include "Git/GitCredentials.h"
#include "Git/GitOid.h"
#include "Git/GitTree.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

struct git_commit;
struct git_remote;
struct git_repository;
struct git_tree;

namespace Ravelsund {

class GitCredentialProvider;
class GitIndex;
struct DraftStatus;

// The handle of one Git repository on disk and the home of every synchronous
// Git operation. It has one owner and moves, never copies: libgit2's handle
// serves one thread at a time, so the one owner (usually the repository's
// worker thread) is the only user. Trees read from it keep the libgit2
// handle alive after the repository is gone. Every failure is a GitError.
class GitRepository
{
public:
    GitRepository(GitRepository &&) noexcept;
    GitRepository &operator=(GitRepository &&) noexcept;
    GitRepository(const GitRepository &) = delete;
    GitRepository &operator=(const GitRepository &) = delete;
    ~GitRepository();

    // A commit as the application shows it.
    struct Commit
    {
        QString id;      // 40 hexadecimal digits
        QString summary; // first paragraph of the message
        QString author;  // name only

        friend bool operator==(const Commit &, const Commit &) = default;
    };

    // HEAD against the server's copy of the checked-out branch.
    struct SyncState
    {
        int ahead = 0;
        int behind = 0;

        bool isUpToDate() const { return ahead == 0 && behind == 0; }
        bool needsMerge() const { return ahead > 0 && behind > 0; }
        friend bool operator==(const SyncState &, const SyncState &) = default;
    };

    inline static const QString draftBranch = QStringLiteral("entwurf");

    // --- handle ---------------------------------------------------------

    // Opens the repository whose working folder (or ".git" folder) is exactly
    // `folder`; parent folders are not searched.
    static GitRepository open(const QString &folder);
    // Creates a repository (and missing parent folders) whose HEAD names `branch`.
    static GitRepository initialize(const QString &folder, const QString &branch, bool bare);
    // Clones `address` into `folder` (remote "origin", server's default branch
    // checked out). A requested `stop` ends the transfer at its next progress
    // report with CancellationError, leaving no folder behind.
    static GitRepository clone(const QString &address, const QString &folder,
                               const std::optional<GitCredentials> &credentials, std::stop_token stop = {});
    static GitRepository clone(const QString &address, const QString &folder, GitCredentialProvider &provider,
                               std::stop_token stop = {});

    // Short name of the checked-out branch ("HEAD" when detached); none when
    // HEAD cannot be resolved, e.g. on an unborn branch.
    std::optional<QString> headBranch() const;
    // headBranch(), but none for a detached HEAD, which is no branch
    std::optional<QString> checkedOutBranch() const;
    // Address of the remote "origin", exactly as configured.
    std::optional<QString> originURL() const;
    void setOrigin(const QString &address);
    // Whether HEAD's branch has a commit; false when that cannot be told.
    bool hasCommits() const;

    // --- transfer with "origin" -------------------------------------------

    // Updates the remote-tracking references, deleting those whose branch is
    // gone. A requested `stop` ends the transfer with CancellationError and
    // the references as they were.
    void fetch(const std::optional<GitCredentials> &credentials, std::stop_token stop = {});
    void fetch(GitCredentialProvider &provider, std::stop_token stop = {});
    // Pushes `source` ("HEAD", a commit id, a full reference name or a local
    // branch) to refs/heads/<target>, fast-forward only.
    void push(const QString &source, const QString &target, const std::optional<GitCredentials> &credentials);
    void push(const QString &source, const QString &target, GitCredentialProvider &provider);
    // Pushes the checked-out branch to the branch of the same name.
    void push(const std::optional<GitCredentials> &credentials);
    void push(GitCredentialProvider &provider);

    // --- working folder and commits -----------------------------------------

    // Paths of all working-folder changes (untracked files one by one, ignored ones never), sorted.
    QStringList changedPaths() const;
    // The working-folder changes among these paths only (each an exact
    // path), sorted; as fast as the list is short, whatever the folder holds.
    QStringList changedPaths(const QStringList &among) const;
    // The same changes with their kinds, sorted by path.
    std::vector<FileChange> changes() const;
    // Stages everything and commits it on the checked-out branch.
    Commit commitAll(const QString &message, const QString &name, const QString &email);
    Commit headCommit() const;
    SyncState syncState() const;
    // Moves the branch and the working folder to the server's commit when only behind.
    void fastForward();

    // --- objects and references ----------------------------------------

    GitOid oid(const QString &referenceName) const;
    GitTree tree(const GitOid &commit) const;
    // The tree with this id (not a commit's).
    GitTree treeWithID(const GitOid &tree) const;
    // Old and new paths of every difference between two trees, sorted, without duplicates.
    QStringList changedPaths(const GitTree &from, const GitTree &to) const;
    // Checks out the commit's tree (refusing to overwrite local changes) and moves HEAD's branch there.
    void moveBranch(const GitOid &commit, const QString &reflog);

    // --- draft branch ----------------------------------------------------

    QString liveBranch() const;
    bool isInMiddleOfOperation() const;
    void switchToDraft();
    void refuseLeavingUnmergedBranch() const;
    void setUpstream(const QString &branch);
    // Commits reachable from `a` and not from `b`.
    int commitsAhead(const GitOid &a, const GitOid &b) const;
    // Commits the current content of exactly these paths on top of HEAD; a
    // folder path stands for every file below it, in HEAD and on disk (a
    // folder gone from disk removes its files). False when that changes
    // nothing. A path that cannot be examined (other than not being there)
    // is an error, never a deletion.
    bool commit(const QStringList &paths, const QString &message, const QString &name, const QString &email);
    void setHead(const GitOid &commit, const QString &reflog);
    GitOid createMergeCommit(const GitOid &tree, const std::vector<GitOid> &parents, const QString &message,
                             const QString &authorName, const QString &authorEmail);
    std::optional<QString> commitID(const QString &referenceName) const;
    DraftStatus draftStatus() const;

    // --- merging (GitRepository+Merge.cpp) ------------------------------------

    // The best common ancestor of two commits; an error when there is none.
    GitOid mergeBase(const GitOid &a, const GitOid &b) const;
    // Whether commit `a` descends from commit `b` (not the same commit); a
    // failing test counts as no.
    bool descendsFrom(const GitOid &a, const GitOid &b) const;
    // libgit2's three-way merge of trees into an index held in memory.
    GitIndex mergeTrees(const GitTree &ancestor, const GitTree &ours, const GitTree &theirs) const;
    // Writes the index as a tree of this repository and answers its id.
    GitOid writeTree(const GitIndex &index) const;
    // The same tree, made from `near` (a tree the index mostly agrees with)
    // by changing only the paths where they differ: libgit2 then looks up the
    // changed files' objects alone, not every file of the index.
    GitOid writeTree(const GitIndex &index, const GitTree &near) const;
    // The message of one commit standing for every commit from `since`
    // (excluded) to `from`: the only message as it is, or "<n> Änderungen
    // zusammengefasst" and one "- <summary>" line per commit, oldest first;
    // HEAD's message when there is none.
    QString combinedMessage(const GitOid &from, const GitOid &since) const;
    // The full message of HEAD's commit ("" when it has none).
    QString headMessage() const;
    // Paths the local commits changed since they left the server's copy of the
    // checked-out branch; empty without a checked-out branch.
    QStringList pathsNotPublished() const;
    // moveBranch(), but only while the checked-out branch still points at
    // `expected`; returns false (and changes nothing) when it moved meanwhile.
    bool moveBranch(const GitOid &commit, const QString &reflog, const GitOid &expected);

private:
    // Code of the Git layer that works with libgit2 directly.
    friend class GitIndex;

    explicit GitRepository(git_repository *handle);
    git_repository *raw() const { return m_handle.get(); }
    // The remote "origin", looked up once and reused: every lookup costs
    // libgit2 1.5 memory it never gives back. Looked up again only when its
    // configured addresses changed. Throws GitError (step "Remote origin")
    // when there is none.
    git_remote *origin() const;
    struct Origin;
    // One file to commit: its path and, when it is there, its lstat data.
    struct PathState
    {
        QString path;
        bool exists = false;
        unsigned int mode = 0;
        long long size = 0;
    };
    std::vector<PathState> expandedPaths(const QStringList &paths, const QString &root, const GitTree &headTree) const;
    static PathState stateOf(const QString &path, const QString &root);
    void refreshIndex(const std::vector<PathState> &files) noexcept;
    std::optional<GitOid> resolve(const QString &referenceName) const;
    // Checks out the commit's tree; `onlyPaths` (exact paths) limits the
    // work to those files.
    void checkoutCommit(const GitOid &commit, const QString &step, const QStringList *onlyPaths = nullptr);
    // Writes a commit of `tree` on these parents, authored and committed now
    // by name and email; `updateRef` (or none) is moved to it.
    GitOid writeCommit(const char *updateRef, const git_tree *tree, std::vector<const git_commit *> parents,
                       const QString &message, const QString &name, const QString &email);
    std::shared_ptr<git_repository> m_handle;
    // Declared after the handle: freed before it.
    mutable std::unique_ptr<Origin> m_origin;
};

} // namespace Ravelsund

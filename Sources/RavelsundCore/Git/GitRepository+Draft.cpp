/*
 * Keeps the draft branch: chooses and enters it, saves files of the working folder as commits on
 * it, and measures how far it is from the server. switchToDraft first lets
 * refuseLeavingUnmergedBranch object, then creates the branch if needed, checks it out and records
 * its upstream. commit expands the given paths into single files, builds the new tree in an index
 * held in memory, moves HEAD, and only then refreshes the repository's own index. draftStatus and
 * liveBranch read the remote-tracking references, so they describe the server as last seen and
 * need no network.
 */
#include "Foundation/WriteLeftovers.h"
#include "Git/DraftStatus.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/GitRepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

using namespace GitHandles;
using TreeEntry = GitHandle<git_tree_entry, git_tree_entry_free>;

const QString remotePrefix = QStringLiteral("refs/remotes/origin/");
const QString localPrefix = QStringLiteral("refs/heads/");

} // namespace

// Gives a name, not a promise that the branch exists, since "main" is also the last resort. For
// each name both the server's and the local reference are tried before the next name, so a local
// "main" wins over a "master" on the server.
QString GitRepository::liveBranch() const
{
    for (const QString &name : {QStringLiteral("main"), QStringLiteral("master")}) {
        if (resolve(remotePrefix + name) || resolve(localPrefix + name))
            return name;
    }
    // A detached HEAD is no branch, and the draft is never the live branch.
    const std::optional<QString> head = checkedOutBranch();
    if (head && *head != draftBranch)
        return *head;
    return QStringLiteral("main");
}

// True while a merge, rebase, cherry-pick, revert or bisect is unfinished; libgit2 tells this from
// the marker files such an operation leaves in the Git folder.
bool GitRepository::isInMiddleOfOperation() const
{
    return git_repository_state(raw()) != GIT_REPOSITORY_STATE_NONE;
}

// Throws Kind::unmergedBranch when HEAD holds commits that the draft would not contain. It only
// reads, so it has to run before switchToDraft touches files or references; afterwards HEAD would
// no longer show the branch being left.
void GitRepository::refuseLeavingUnmergedBranch() const
{
    const std::optional<QString> current = headBranch();
    const QString live = liveBranch();
    if (!current || *current == live)
        return;
    const std::optional<GitOid> head = resolve(QStringLiteral("HEAD"));
    if (!head)
        return;
    // The commit to compare with is the first of these that exists. The first three follow the
    // order in which switchToDraft picks the commit it checks out, so a change to one list needs
    // the same change in the other.
    std::optional<GitOid> tip;
    for (const QString &ref :
         {localPrefix + draftBranch, remotePrefix + draftBranch, remotePrefix + live, localPrefix + live}) {
        if ((tip = resolve(ref)))
            break;
    }
    // Equality needs its own test because git_graph_descendant_of does not count a commit as its
    // own descendant; without it, a branch standing exactly on the draft's commit would be
    // refused.
    if (!tip || *tip == *head)
        return;
    git_oid tipId, headId;
    tip->copyTo(tipId);
    head->copyTo(headId);
    // Only 1 means yes; 0 and a negative error code both lead on to the refusal. With a draft
    // A-B-C and HEAD at B, C descends from B and nothing is lost. With HEAD at D, built on B, the
    // switch is refused and the message names 1 commit.
    if (git_graph_descendant_of(raw(), &tipId, &headId) == 1)
        return;
    int count = 0;
    // The number serves the message alone, so a failed count shows 0 instead of replacing the
    // refusal with another error.
    try {
        count = commitsAhead(*head, *tip);
    } catch (const GitError &) {
        count = 0;
    }
    // All four values go into one arg call, which fills the places in a single pass; chained calls
    // would also replace a "%2" that happens to be part of a branch name.
    const QString message =
        QStringLiteral("Der Ordner steht auf dem Zweig „%1“. Dessen Stand fehlt im Entwurf „%2“ (Commits: %3). Würde "
                       "Ravelsund auf den Entwurf wechseln, wäre dieser Stand nicht mehr im Ordner.\n\nZum "
                       "Veröffentlichen den Zweig erst in „%4“ übernehmen und erneut öffnen. Bis dahin lässt sich die "
                       "Website ohne Git bearbeiten: gespeichert wird direkt im Ordner, auf diesem Zweig.")
            .arg(*current, draftBranch, QString::number(count), live);
    throw GitError(-1, message, GitError::Kind::unmergedBranch);
}

// Does nothing when HEAD is on the draft already, not even renew the upstream. Otherwise an
// existing local draft is taken as it stands, and a new one is created only when there is none.
void GitRepository::switchToDraft()
{
    if (headBranch() == draftBranch)
        return;
    refuseLeavingUnmergedBranch();
    const QString live = liveBranch();
    if (!resolve(localPrefix + draftBranch)) {
        // A draft on the server is continued; failing that, the draft begins at the server's live
        // branch, and in a repository without either at the current commit.
        std::optional<GitOid> start;
        for (const QString &ref : {remotePrefix + draftBranch, remotePrefix + live, QStringLiteral("HEAD")}) {
            if ((start = resolve(ref)))
                break;
        }
        if (!start)
            throw GitError(-1, QStringLiteral("Noch kein Commit, von dem der Entwurf ausgehen kann"),
                           GitError::Kind::other);
        git_oid startId;
        start->copyTo(startId);
        CommitObject commit;
        GitError::check(git_commit_lookup(commit.out(), raw(), &startId), QStringLiteral("Commit lesen"));
        Reference branch;
        // The final 0 forbids overwriting: should the branch have come into being since the test
        // above, this throws and its commits stay reachable.
        GitError::check(git_branch_create(branch.out(), raw(), draftBranch.toUtf8().constData(), commit.get(), 0),
                        QStringLiteral("Entwurf anlegen"));
    }
    // Files first, HEAD second: an exception from the checkout leaves HEAD on the previous branch.
    // HEAD is then given the full reference name, which attaches it to the branch, so that later
    // commits move the draft.
    checkoutCommit(oid(localPrefix + draftBranch), QStringLiteral("Auf den Entwurf wechseln"));
    GitError::check(git_repository_set_head(raw(), (localPrefix + draftBranch).toUtf8().constData()),
                    QStringLiteral("Auf den Entwurf wechseln"));
    // setUpstream throws without the tracking reference, and a draft that was never uploaded has
    // none.
    if (resolve(remotePrefix + draftBranch))
        setUpstream(draftBranch);
}

// The local branch and its tracking reference must both exist; the two lookups are there only to
// throw if one does not. For "main" the outcome is branch.main.remote = origin and
// branch.main.merge = refs/heads/main.
void GitRepository::setUpstream(const QString &branch)
{
    // Written into the configuration as git_branch_set_upstream would, but
    // with the one cached remote: libgit2's own way looks every remote up
    // again, which costs memory it never gives back.
    const QByteArray name = branch.toUtf8();
    Reference local;
    GitError::check(git_branch_lookup(local.out(), raw(), name.constData(), GIT_BRANCH_LOCAL),
                    QStringLiteral("Branch ") + branch);
    const QString step = QStringLiteral("Upstream für ") + branch;
    const QByteArray tracking = (remotePrefix + branch).toUtf8();
    Reference upstream;
    GitError::check(git_reference_lookup(upstream.out(), raw(), tracking.constData()), step);

    QByteArray merge = (localPrefix + branch).toUtf8();
    git_remote *remote = origin();
    for (size_t i = 0; i < git_remote_refspec_count(remote); ++i) {
        const git_refspec *spec = git_remote_get_refspec(remote, i);
        if (git_refspec_direction(spec) != GIT_DIRECTION_FETCH || !git_refspec_dst_matches(spec, tracking.constData()))
            continue;
        git_buf source = GIT_BUF_INIT;
        if (git_refspec_rtransform(&source, spec, tracking.constData()) == 0)
            merge = QByteArray(source.ptr, qsizetype(source.size));
        // The name was copied into merge, so the buffer can go. It is disposed of after a failed
        // transformation too.
        git_buf_dispose(&source);
        break;
    }
    GitHandle<git_config, git_config_free> config;
    GitError::check(git_repository_config(config.out(), raw()), step);
    GitError::check(git_config_set_string(config.get(), ("branch." + name + ".remote").constData(), "origin"), step);
    GitError::check(git_config_set_string(config.get(), ("branch." + name + ".merge").constData(), merge.constData()),
                    step);
}

// Counts the commits reachable from a but not from b, so the order of the arguments matters: for a
// = A-B-C-D and b = A-B-X the result is 2, swapped it is 1.
int GitRepository::commitsAhead(const GitOid &a, const GitOid &b) const
{
    git_oid local, upstream;
    a.copyTo(local);
    b.copyTo(upstream);
    size_t ahead = 0, behind = 0;
    GitError::check(git_graph_ahead_behind(&ahead, &behind, raw(), &local, &upstream), QStringLiteral("Vergleich"));
    return int(ahead);
}

// Commits the given paths as they are on disk, on top of HEAD's tree, and leaves out whatever else
// is changed or staged. Returns false when there is nothing to commit: no paths, a bare
// repository, or a tree equal to HEAD's. Other failures are thrown.
bool GitRepository::commit(const QStringList &paths, const QString &message, const QString &name, const QString &email)
{
    if (paths.isEmpty())
        return false;
    const char *workdir = git_repository_workdir(raw());
    if (!workdir)
        return false;
    // libgit2 ends the working folder's path with a slash, which is why root and a relative path
    // are simply joined here and in the helpers.
    const QString root = QString::fromUtf8(workdir);
    const GitOid head = oid(QStringLiteral("HEAD"));
    const GitTree headTree = tree(head);

    // Every path stands for one file, or for a folder with everything in it:
    // what HEAD holds below it and what the working folder holds now.
    const std::vector<PathState> files = expandedPaths(paths, root, headTree);

    Index index;
    // An index without a file or repository behind it. Entries therefore need blobs that were
    // written beforehand, and the repository has to be named when the tree is written.
    GitError::check(git_index_new(index.out()), QStringLiteral("Index"));
    GitError::check(git_index_read_tree(index.get(), headTree.raw()), QStringLiteral("Index lesen"));
    // Removals first, so that a file may take the place of a folder.
    for (const PathState &file : files) {
        if (file.exists)
            continue;
        const QByteArray relative = file.path.toUtf8();
        git_index_conflict_remove(index.get(), relative.constData());
        const int removed = git_index_remove(index.get(), relative.constData(), 0);
        // Not found is fine: the path is neither on disk nor in HEAD, such as a file created and
        // deleted between two commits, or the name of a deleted folder whose files are listed
        // singly.
        if (removed != GIT_ENOTFOUND)
            GitError::check(removed, file.path + QStringLiteral(" entfernen"));
    }
    for (const PathState &file : files) {
        if (!file.exists)
            continue;
        const QByteArray relative = file.path.toUtf8();
        const QByteArray absoluteBytes = QFile::encodeName(root + file.path);
        git_oid blob;
        unsigned int mode = GIT_FILEMODE_BLOB;
        if (S_ISLNK(file.mode)) {
            // A link is stored as a link (its target as the blob), never as the file it points to.
            // The target is stored exactly as the link holds it (often relative).
            QByteArray target(qsizetype(file.size) + 1, '\0');
            const ssize_t length = ::readlink(absoluteBytes.constData(), target.data(), target.size());
            target.truncate(length > 0 ? length : 0);
            GitError::check(git_blob_create_from_buffer(&blob, raw(), target.constData(), size_t(target.size())),
                            file.path + QStringLiteral(" speichern"));
            mode = GIT_FILEMODE_LINK;
        } else {
            GitError::check(git_blob_create_from_disk(&blob, raw(), absoluteBytes.constData()),
                            file.path + QStringLiteral(" speichern"));
            // Git keeps only one executable bit for a file, and the owner's decides it: 0755 is
            // stored as executable, 0640 as a plain file.
            if (file.mode & S_IXUSR)
                mode = GIT_FILEMODE_BLOB_EXECUTABLE;
        }
        // A tree records just mode, id and name, so the times and sizes of the entry can stay
        // zero.
        git_index_entry entry{};
        entry.mode = mode;
        entry.id = blob;
        entry.path = relative.constData();
        GitError::check(git_index_add(index.get(), &entry), file.path + QStringLiteral(" eintragen"));
    }
    git_oid treeId;
    GitError::check(git_index_write_tree_to(&treeId, index.get(), raw()), QStringLiteral("Baum schreiben"));
    // Equal content gives an equal tree id, so saving a file with the bytes HEAD already has makes
    // no empty commit.
    if (GitOid::from(treeId) == headTree.id())
        return false;

    Tree newTree;
    GitError::check(git_tree_lookup(newTree.out(), raw(), &treeId), QStringLiteral("Baum lesen"));
    git_oid headId;
    head.copyTo(headId);
    CommitObject parent;
    GitError::check(git_commit_lookup(parent.out(), raw(), &headId), QStringLiteral("Elterncommit"));
    setHead(writeCommit(nullptr, newTree.get(), {parent.get()}, message, name, email),
            QStringLiteral("Ravelsund: gesichert"));

    // The commit is made. Bringing the repository's own index up to date is
    // a courtesy (so `git status` agrees); when it fails, the next commit or
    // git itself corrects it, and the commit is still reported as made.
    refreshIndex(files);
    return true;
}

// Turns files and folders into single files, each listed once with its state on disk. For a
// folder, HEAD's files are added before the disk is searched, so that deleted ones are found and
// the rules for new files below can tell which are tracked.
std::vector<GitRepository::PathState> GitRepository::expandedPaths(const QStringList &paths, const QString &root,
                                                                   const GitTree &headTree) const
{
    std::vector<PathState> files;
    // Prevents duplicates when paths overlap, and also marks what HEAD holds: ignore rules and the
    // leftover test apply only to paths not yet in here.
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        if (seen.contains(path))
            return;
        seen.insert(path);
        files.push_back(stateOf(path, root));
    };
    for (const QString &given : paths) {
        QString path = given;
        // "bilder/" becomes "bilder", so that joining with a slash further down gives no double
        // one. A path made of slashes alone ends up empty and is refused.
        while (path.endsWith(u'/'))
            path.chop(1);
        // ".." counts only as a whole part of the path: "a/../b" is refused, "a..b.html" is
        // accepted.
        if (path.isEmpty() || path.startsWith(u'/') || path.split(u'/').contains(QStringLiteral("..")))
            throw GitError(-1, given + QStringLiteral(" liegt nicht im Arbeitsordner"), GitError::Kind::other);
        const PathState state = stateOf(path, root);

        // What HEAD holds below a folder of that name: gone from disk, it goes.
        TreeEntry entry;
        if (git_tree_entry_bypath(entry.out(), headTree.raw(), path.toUtf8().constData()) == 0 &&
            git_tree_entry_type(entry.get()) == GIT_OBJECT_TREE) {
            Tree folder;
            GitError::check(git_tree_lookup(folder.out(), raw(), git_tree_entry_id(entry.get())),
                            path + QStringLiteral(" lesen"));
            QStringList below;
            // The walk starts inside the folder, so parent is relative to it and ends with a
            // slash. For "bilder" holding "2024/a.jpg" it gets "2024/" and "a.jpg", and the loop
            // below puts "bilder/" in front. Returning 0 lets the walk descend into subfolders.
            const auto collect = [](const char *parent, const git_tree_entry *item, void *payload) -> int {
                if (git_tree_entry_type(item) != GIT_OBJECT_TREE)
                    static_cast<QStringList *>(payload)->append(QString::fromUtf8(parent) +
                                                                QString::fromUtf8(git_tree_entry_name(item)));
                return 0;
            };
            GitError::check(git_tree_walk(folder.get(), GIT_TREEWALK_PRE, collect, &below),
                            path + QStringLiteral(" lesen"));
            for (const QString &file : below)
                add(path + u'/' + file);
        }
        // A new file is not in HEAD, so a failed lookup is normal; its message must not linger in
        // libgit2 and be taken for the cause of a later error.
        git_error_clear();

        // A file, a link (even one to a folder) or a missing path is listed as given, without
        // asking the ignore rules.
        if (!state.exists || !S_ISDIR(state.mode)) {
            add(path);
            continue;
        }
        // A folder on disk: every file in it that Git would see.
        QDirIterator it(root + path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString relative = info.filePath().mid(root.size());
            if (relative.split(u'/').contains(QStringLiteral(".git")))
                continue;
            // Git stores no folders, only what is in them. A link to a folder is kept, since it is
            // committed as a link.
            if (info.isDir() && !info.isSymLink())
                continue;
            int ignored = 0;
            if (!seen.contains(relative) &&
                git_ignore_path_is_ignored(&ignored, raw(), relative.toUtf8().constData()) == 0 && ignored == 1)
                continue;
            // What an interrupted save left beside a file goes in only when
            // HEAD holds it already.
            if (!seen.contains(relative) && WriteLeftovers::isLeftover(info.filePath()))
                continue;
            add(relative);
        }
    }
    return files;
}

// Uses lstat, so a link is described itself: a dangling one still exists, and its size is the
// length of its target, from which commit sizes its buffer.
GitRepository::PathState GitRepository::stateOf(const QString &path, const QString &root)
{
    struct stat info;
    if (::lstat(QFile::encodeName(root + path).constData(), &info) == 0)
        return {path, true, info.st_mode, info.st_size};
    // Kept at once, because later calls may overwrite errno. ENOTDIR arises for "a/b" when "a" has
    // become a file.
    const int error = errno;
    // Only a path that is not there counts as deleted; any other failure
    // (no permission, an I/O error) must not remove a file from the server.
    if (error == ENOENT || error == ENOTDIR)
        return {path, false, 0, 0};
    throw GitError(-1, path + QStringLiteral(" lesen: ") + QString::fromLocal8Bit(std::strerror(error)),
                   GitError::Kind::other);
}

// Runs after the commit is made and therefore reports nothing. It touches only the committed
// paths, so entries staged for other files stay as they are.
void GitRepository::refreshIndex(const std::vector<PathState> &files) noexcept
{
    Index own;
    // The handle caches the index; what another program staged since must not be lost.
    if (git_repository_index(own.out(), raw()) != 0 || git_index_read(own.get(), 0) != 0) {
        git_error_clear();
        return;
    }
    for (const PathState &file : files) {
        const QByteArray relative = file.path.toUtf8();
        if (file.exists)
            git_index_add_bypath(own.get(), relative.constData());
        else
            git_index_remove_bypath(own.get(), relative.constData());
    }
    git_index_write(own.get());
    git_error_clear();
}

// The order of parentIds becomes the order of the parents in the commit. No reference is set here;
// the caller receives the id and decides what should point to it.
GitOid GitRepository::createMergeCommit(const GitOid &treeId, const std::vector<GitOid> &parentIds,
                                        const QString &message, const QString &authorName, const QString &authorEmail)
{
    git_oid id;
    treeId.copyTo(id);
    Tree mergedTree;
    GitError::check(git_tree_lookup(mergedTree.out(), raw(), &id), QStringLiteral("Baum lesen"));
    // parents owns the commits and frees them even if a later lookup throws; parentPointers only
    // borrows them for writeCommit, so parents has to live until that call returns.
    std::vector<std::unique_ptr<git_commit, void (*)(git_commit *)>> parents;
    std::vector<const git_commit *> parentPointers;
    for (const GitOid &parentId : parentIds) {
        git_oid pid;
        parentId.copyTo(pid);
        git_commit *parent = nullptr;
        GitError::check(git_commit_lookup(&parent, raw(), &pid), QStringLiteral("Elterncommit"));
        parents.emplace_back(parent, git_commit_free);
        parentPointers.push_back(parent);
    }
    return writeCommit(nullptr, mergedTree.get(), std::move(parentPointers), message, authorName, authorEmail);
}

std::optional<QString> GitRepository::commitID(const QString &referenceName) const
{
    const std::optional<GitOid> id = resolve(referenceName);
    return id ? std::optional<QString>(id->toString()) : std::nullopt;
}

// Compares HEAD with two references: the live branch gives what is unpublished, the draft on the
// server what is not uploaded. Uncommitted files belong to both sets of paths.
DraftStatus GitRepository::draftStatus() const
{
    const GitOid head = oid(QStringLiteral("HEAD"));
    DraftStatus status;
    status.uncommitted = changedPaths();
    const QString live = liveBranch();
    const std::optional<GitOid> serverDraft = resolve(remotePrefix + draftBranch);
    const std::optional<GitOid> serverLive = resolve(remotePrefix + live);
    if (serverLive)
        status.unpublishedCommits = commitsAhead(head, *serverLive);
    if (serverDraft)
        status.notUploaded = commitsAhead(head, *serverDraft);
    else
        status.notUploaded = status.unpublishedCommits;
    status.unpublished = QSet<QString>(status.uncommitted.begin(), status.uncommitted.end());
    status.notUploadedPaths = status.unpublished;
    // Dereferencing serverLive relies on the count: with neither reference nothing was counted, so
    // DraftStatus must start its counts at 0.
    if (status.notUploaded > 0) {
        for (const QString &path : changedPaths(tree(serverDraft ? *serverDraft : *serverLive), tree(head)))
            status.notUploadedPaths.insert(path);
    }
    if (!serverLive)
        return status;
    // The paths come from comparing the two end states, not commit by commit: two commits that
    // change a file and change it back count as 2 but add no path.
    if (status.unpublishedCommits > 0) {
        for (const QString &path : changedPaths(tree(*serverLive), tree(head)))
            status.unpublished.insert(path);
    }
    return status;
}

} // namespace Ravelsund

#include "Git/DraftStatus.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/GitRepository.h"

#include <QDir>
#include <QFileInfo>
#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

using namespace GitHandles;

const QString remotePrefix = QStringLiteral("refs/remotes/origin/");
const QString localPrefix = QStringLiteral("refs/heads/");

} // namespace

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

bool GitRepository::isInMiddleOfOperation() const
{
    return git_repository_state(raw()) != GIT_REPOSITORY_STATE_NONE;
}

void GitRepository::refuseLeavingUnmergedBranch() const
{
    const std::optional<QString> current = headBranch();
    const QString live = liveBranch();
    if (!current || *current == live)
        return;
    const std::optional<GitOid> head = resolve(QStringLiteral("HEAD"));
    if (!head)
        return;
    std::optional<GitOid> tip;
    for (const QString &ref :
         {localPrefix + draftBranch, remotePrefix + draftBranch, remotePrefix + live, localPrefix + live}) {
        if ((tip = resolve(ref)))
            break;
    }
    if (!tip || *tip == *head)
        return;
    git_oid tipId, headId;
    tip->copyTo(tipId);
    head->copyTo(headId);
    if (git_graph_descendant_of(raw(), &tipId, &headId) == 1)
        return;
    int count = 0;
    try {
        count = commitsAhead(*head, *tip);
    } catch (const GitError &) {
        count = 0;
    }
    const QString message =
        QStringLiteral("Der Ordner steht auf dem Zweig „%1“. Dessen Stand fehlt im Entwurf „%2“ (Commits: %3). Würde "
                       "Ravelsund auf den Entwurf wechseln, wäre dieser Stand nicht mehr im Ordner.\n\nZum "
                       "Veröffentlichen den Zweig erst in „%4“ übernehmen und erneut öffnen. Bis dahin lässt sich die "
                       "Website ohne Git bearbeiten: gespeichert wird direkt im Ordner, auf diesem Zweig.")
            .arg(*current, draftBranch, QString::number(count), live);
    throw GitError(-1, message, GitError::Kind::unmergedBranch);
}

void GitRepository::switchToDraft()
{
    if (headBranch() == draftBranch)
        return;
    refuseLeavingUnmergedBranch();
    const QString live = liveBranch();
    if (!resolve(localPrefix + draftBranch)) {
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
        GitError::check(git_branch_create(branch.out(), raw(), draftBranch.toUtf8().constData(), commit.get(), 0),
                        QStringLiteral("Entwurf anlegen"));
    }
    checkoutCommit(oid(localPrefix + draftBranch), QStringLiteral("Auf den Entwurf wechseln"));
    GitError::check(git_repository_set_head(raw(), (localPrefix + draftBranch).toUtf8().constData()),
                    QStringLiteral("Auf den Entwurf wechseln"));
    if (resolve(remotePrefix + draftBranch))
        setUpstream(draftBranch);
}

void GitRepository::setUpstream(const QString &branch)
{
    Reference local;
    GitError::check(git_branch_lookup(local.out(), raw(), branch.toUtf8().constData(), GIT_BRANCH_LOCAL),
                    QStringLiteral("Branch ") + branch);
    GitError::check(git_branch_set_upstream(local.get(), ("origin/" + branch).toUtf8().constData()),
                    QStringLiteral("Upstream für ") + branch);
}

int GitRepository::commitsAhead(const GitOid &a, const GitOid &b) const
{
    git_oid local, upstream;
    a.copyTo(local);
    b.copyTo(upstream);
    size_t ahead = 0, behind = 0;
    GitError::check(git_graph_ahead_behind(&ahead, &behind, raw(), &local, &upstream), QStringLiteral("Vergleich"));
    return int(ahead);
}

bool GitRepository::commit(const QStringList &paths, const QString &message, const QString &name, const QString &email)
{
    if (paths.isEmpty())
        return false;
    const char *workdir = git_repository_workdir(raw());
    if (!workdir)
        return false;
    const QString root = QString::fromUtf8(workdir);
    const GitOid head = oid(QStringLiteral("HEAD"));
    const GitTree headTree = tree(head);

    Index index;
    GitError::check(git_index_new(index.out()), QStringLiteral("Index"));
    GitError::check(git_index_read_tree(index.get(), headTree.raw()), QStringLiteral("Index lesen"));
    for (const QString &path : paths) {
        const QByteArray relative = path.toUtf8();
        const QString absolute = root + path;
        const QByteArray absoluteBytes = QFile::encodeName(absolute);
        struct stat info;
        if (::lstat(absoluteBytes.constData(), &info) != 0) {
            git_index_conflict_remove(index.get(), relative.constData());
            const int removed = git_index_remove(index.get(), relative.constData(), 0);
            if (removed != GIT_ENOTFOUND)
                GitError::check(removed, path + QStringLiteral(" entfernen"));
            continue;
        }
        git_oid blob;
        unsigned int mode = GIT_FILEMODE_BLOB;
        if (S_ISLNK(info.st_mode)) {
            // A link is stored as a link (its target as the blob), never as the file it points to.
            // The target is stored exactly as the link holds it (often relative).
            QByteArray target(qsizetype(info.st_size) + 1, '\0');
            const ssize_t length = ::readlink(absoluteBytes.constData(), target.data(), target.size());
            target.truncate(length > 0 ? length : 0);
            GitError::check(git_blob_create_from_buffer(&blob, raw(), target.constData(), size_t(target.size())),
                            path + QStringLiteral(" speichern"));
            mode = GIT_FILEMODE_LINK;
        } else {
            GitError::check(git_blob_create_from_disk(&blob, raw(), absoluteBytes.constData()),
                            path + QStringLiteral(" speichern"));
            if (QFileInfo(absolute).isExecutable())
                mode = GIT_FILEMODE_BLOB_EXECUTABLE;
        }
        git_index_entry entry{};
        entry.mode = mode;
        entry.id = blob;
        entry.path = relative.constData();
        GitError::check(git_index_add(index.get(), &entry), path + QStringLiteral(" eintragen"));
    }
    git_oid treeId;
    GitError::check(git_index_write_tree_to(&treeId, index.get(), raw()), QStringLiteral("Baum schreiben"));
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

    Index own;
    GitError::check(git_repository_index(own.out(), raw()), QStringLiteral("Index"));
    // The handle caches the index; what another program staged since must not be lost.
    GitError::check(git_index_read(own.get(), 0), QStringLiteral("Index"));
    for (const QString &path : paths) {
        const QByteArray relative = path.toUtf8();
        struct stat info;
        const bool exists = ::lstat(QFile::encodeName(root + path).constData(), &info) == 0;
        const int result = exists ? git_index_add_bypath(own.get(), relative.constData())
                                  : git_index_remove_bypath(own.get(), relative.constData());
        if (result != GIT_ENOTFOUND)
            GitError::check(result, path + QStringLiteral(" vormerken"));
    }
    GitError::check(git_index_write(own.get()), QStringLiteral("Index schreiben"));
    return true;
}

GitOid GitRepository::createMergeCommit(const GitOid &treeId, const std::vector<GitOid> &parentIds,
                                        const QString &message, const QString &authorName, const QString &authorEmail)
{
    git_oid id;
    treeId.copyTo(id);
    Tree mergedTree;
    GitError::check(git_tree_lookup(mergedTree.out(), raw(), &id), QStringLiteral("Baum lesen"));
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
    if (!serverLive)
        return status;
    if (status.unpublishedCommits > 0) {
        for (const QString &path : changedPaths(tree(*serverLive), tree(head)))
            status.unpublished.insert(path);
    }
    return status;
}

} // namespace Ravelsund

#include "Git/GitTree.h"

#include "Git/GitHandle.h"

#include <git2.h>

namespace Ravelsund {

GitTree::GitTree(git_tree *tree, std::shared_ptr<git_repository> repository)
    : m_tree(tree, [repository = std::move(repository)](git_tree *owned) { git_tree_free(owned); })
{}

GitOid GitTree::id() const
{
    return GitOid::from(*git_tree_id(m_tree.get()));
}

namespace {

using TreeEntry = GitHandle<git_tree_entry, git_tree_entry_free>;
using Blob = GitHandle<git_blob, git_blob_free>;

void collectFiles(git_repository *repo, const git_tree *tree, const QString &folder, std::vector<GitTree::Entry> &out)
{
    const size_t count = git_tree_entrycount(tree);
    for (size_t i = 0; i < count; ++i) {
        const git_tree_entry *item = git_tree_entry_byindex(tree, i);
        const char *name = git_tree_entry_name(item);
        if (!name)
            continue;
        const QString path = folder + u'/' + QString::fromUtf8(name);
        if (git_tree_entry_type(item) == GIT_OBJECT_TREE) {
            GitHandles::Tree subtree;
            if (git_tree_lookup(subtree.out(), repo, git_tree_entry_id(item)) == 0)
                collectFiles(repo, subtree.get(), path, out);
            continue;
        }
        out.push_back(GitTree::Entry{path, GitOid::from(*git_tree_entry_id(item)),
                                     static_cast<unsigned int>(git_tree_entry_filemode(item))});
    }
}

} // namespace

std::optional<QByteArray> GitTree::bytes(const QString &path) const
{
    TreeEntry item;
    if (path.isEmpty() || git_tree_entry_bypath(item.out(), m_tree.get(), path.toUtf8().constData()) != 0)
        return std::nullopt;
    if (git_tree_entry_type(item.get()) != GIT_OBJECT_BLOB)
        return std::nullopt;
    Blob blob;
    if (git_blob_lookup(blob.out(), git_tree_owner(m_tree.get()), git_tree_entry_id(item.get())) != 0)
        return std::nullopt;
    const auto size = git_blob_rawsize(blob.get());
    return QByteArray(static_cast<const char *>(git_blob_rawcontent(blob.get())), qsizetype(size));
}

std::optional<QString> GitTree::text(const QString &path) const
{
    const std::optional<QByteArray> content = bytes(path);
    if (!content)
        return std::nullopt;
    // QString::fromUtf8 replaces every invalid sequence with U+FFFD.
    return QString::fromUtf8(*content);
}

std::optional<GitTree::Entry> GitTree::entry(const QString &path) const
{
    TreeEntry item;
    if (path.isEmpty() || git_tree_entry_bypath(item.out(), m_tree.get(), path.toUtf8().constData()) != 0)
        return std::nullopt;
    return Entry{path, GitOid::from(*git_tree_entry_id(item.get())),
                 static_cast<unsigned int>(git_tree_entry_filemode(item.get()))};
}

std::vector<GitTree::Entry> GitTree::files(const QString &folder) const
{
    std::vector<Entry> result;
    TreeEntry item;
    if (folder.isEmpty() || git_tree_entry_bypath(item.out(), m_tree.get(), folder.toUtf8().constData()) != 0)
        return result;
    if (git_tree_entry_type(item.get()) != GIT_OBJECT_TREE)
        return result;
    git_repository *repo = git_tree_owner(m_tree.get());
    GitHandles::Tree subtree;
    if (git_tree_lookup(subtree.out(), repo, git_tree_entry_id(item.get())) != 0)
        return result;
    collectFiles(repo, subtree.get(), folder, result);
    return result;
}

} // namespace Ravelsund

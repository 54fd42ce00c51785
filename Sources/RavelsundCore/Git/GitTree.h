#pragma once

#include "Git/GitOid.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct git_repository;
struct git_tree;

namespace Ravelsund {

// Owns one libgit2 tree; copies share it, the last one frees it. The tree
// keeps the repository's libgit2 handle alive, so it stays usable after the
// GitRepository it came from is gone.
class GitTree
{
public:
    GitTree(git_tree *tree, std::shared_ptr<git_repository> repository);
    GitOid id() const;
    git_tree *raw() const { return m_tree.get(); }

    // One entry of a tree: its full path from the root ("/" between the
    // parts), object id and Git file mode.
    struct Entry
    {
        QString path;
        GitOid id;
        unsigned int mode = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // The file at `path` as text (invalid UTF-8 replaced by U+FFFD, "" for an
    // empty file); none when the path is missing or names no file.
    std::optional<QString> text(const QString &path) const;
    // The file's bytes; none as for text().
    std::optional<QByteArray> bytes(const QString &path) const;
    // The entry (file or folder) at `path`; none when the path is missing.
    std::optional<Entry> entry(const QString &path) const;
    // Every non-folder entry below `folder` at any depth, depth first in Git's
    // name order; empty when `folder` is missing or no folder.
    std::vector<Entry> files(const QString &folder) const;

private:
    std::shared_ptr<git_tree> m_tree;
};

} // namespace Ravelsund

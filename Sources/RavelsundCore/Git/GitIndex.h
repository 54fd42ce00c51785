#pragma once

#include "Git/GitTree.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

struct git_index;

namespace Ravelsund {

class GitRepository;

// Owns one libgit2 index, in the merges the in-memory result of a tree
// merge; never the repository's own index file. Every change also drops the
// conflict recorded for the path, so conflictPaths() lists only what nothing
// settled. Failures are GitErrors named after the path.
class GitIndex
{
public:
    // Takes ownership of `index`.
    explicit GitIndex(git_index *index);
    GitIndex(GitIndex &&) noexcept = default;
    GitIndex &operator=(GitIndex &&) noexcept = default;

    git_index *raw() const { return m_index.get(); }

    // Stores the text's UTF-8 bytes as a blob and stages it at `path` as a
    // plain file (mode 100644).
    void put(const QString &path, const QString &text, const GitRepository &repository);
    // Removes the path's entry and its conflict; a path not in the index is fine.
    void removeEntry(const QString &path);
    // Stages `path` as `tree` holds it (nothing when the tree lacks it). An
    // entry "index.<ext>" inside a folder of its own brings that folder along:
    // every file below it in `tree`, except the paths in `settled` (which
    // this merge already decided). The folder counts as the entry's own only
    // when `removedIn` (the tree of the side that deleted the entry) holds
    // nothing below it; otherwise, and for an index file at the top, only the
    // path itself is staged.
    void restoreEntry(const QString &path, const GitTree &tree, const GitRepository &repository,
                      const QSet<QString> &settled = {}, const GitTree *removedIn = nullptr);
    // One path per conflict (ours, else theirs, else the ancestor's), sorted.
    QStringList conflictPaths() const;

private:
    void add(const GitTree::Entry &entry);

    std::unique_ptr<git_index, void (*)(git_index *)> m_index;
};

} // namespace Ravelsund

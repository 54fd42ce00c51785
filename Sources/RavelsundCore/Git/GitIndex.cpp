#include "Git/GitIndex.h"

#include "Git/GitError.h"
#include "Git/GitRepository.h"

#include <git2.h>

#include <algorithm>
#include <limits>

namespace Ravelsund {

GitIndex::GitIndex(git_index *index) : m_index(index, git_index_free) {}

void GitIndex::put(const QString &path, const QString &text, const GitRepository &repository)
{
    const QByteArray bytes = text.toUtf8();
    git_oid blob;
    GitError::check(git_blob_create_from_buffer(&blob, repository.raw(), bytes.constData(), size_t(bytes.size())),
                    path + QStringLiteral(" speichern"));
    const QByteArray relative = path.toUtf8();
    git_index_conflict_remove(m_index.get(), relative.constData());
    git_index_entry entry{};
    entry.mode = GIT_FILEMODE_BLOB;
    entry.id = blob;
    entry.path = relative.constData();
    // The size is a 32-bit field; larger files record what fits, as Git does.
    entry.file_size = std::uint32_t(std::min<qsizetype>(bytes.size(), std::numeric_limits<std::uint32_t>::max()));
    GitError::check(git_index_add(m_index.get(), &entry), path + QStringLiteral(" eintragen"));
}

void GitIndex::removeEntry(const QString &path)
{
    const QByteArray relative = path.toUtf8();
    git_index_conflict_remove(m_index.get(), relative.constData());
    const int result = git_index_remove(m_index.get(), relative.constData(), 0);
    if (result != GIT_ENOTFOUND)
        GitError::check(result, path + QStringLiteral(" entfernen"));
}

void GitIndex::add(const GitTree::Entry &item)
{
    const QByteArray relative = item.path.toUtf8();
    git_index_conflict_remove(m_index.get(), relative.constData());
    git_index_entry entry{};
    entry.mode = item.mode;
    item.id.copyTo(entry.id);
    entry.path = relative.constData();
    GitError::check(git_index_add(m_index.get(), &entry), item.path + QStringLiteral(" eintragen"));
}

void GitIndex::restoreEntry(const QString &path, const GitTree &tree, const GitRepository &,
                            const QSet<QString> &settled, const GitTree *removedIn)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString folder = slash > 0 ? path.left(slash) : QString();
    const bool ownFolder =
        stem == QLatin1String("index") && !folder.isEmpty() && (!removedIn || removedIn->files(folder).empty());
    if (!ownFolder) {
        if (const std::optional<GitTree::Entry> entry = tree.entry(path))
            add(*entry);
        return;
    }
    for (const GitTree::Entry &entry : tree.files(folder)) {
        if (entry.path != path && settled.contains(entry.path))
            continue;
        add(entry);
    }
}

QStringList GitIndex::conflictPaths() const
{
    QStringList paths;
    git_index_conflict_iterator *iterator = nullptr;
    if (git_index_conflict_iterator_new(&iterator, m_index.get()) != 0)
        return paths;
    const git_index_entry *ancestor = nullptr, *ours = nullptr, *theirs = nullptr;
    while (git_index_conflict_next(&ancestor, &ours, &theirs, iterator) == 0) {
        const git_index_entry *side = ours ? ours : theirs ? theirs : ancestor;
        if (side && side->path)
            paths << QString::fromUtf8(side->path);
    }
    git_index_conflict_iterator_free(iterator);
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace Ravelsund

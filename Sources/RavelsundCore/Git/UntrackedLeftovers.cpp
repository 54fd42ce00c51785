/*
 * Finds out whether the site folder is itself a Git repository and lets its index decide which
 * leftover files survive. The deletion is done by WriteLeftovers; this code supplies the callback
 * that says what to keep. Without a repository, removal runs with no such callback.
 */
#include "Git/UntrackedLeftovers.h"

#include "Foundation/WriteLeftovers.h"
#include "Git/Git.h"
#include "Git/GitHandle.h"

#include <QDir>

#include <git2.h>

namespace Ravelsund::UntrackedLeftovers {

QStringList remove(const QString &siteRoot)
{
    Git::ensureInitialized();
    git_repository *repository = nullptr;
    const QByteArray path = QDir::cleanPath(siteRoot).toUtf8();
    // NO_SEARCH keeps libgit2 from climbing to a parent folder's repository, whose index paths
    // would not be relative to siteRoot.
    if (git_repository_open_ext(&repository, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
        git_error_clear();
        return WriteLeftovers::removeIn(siteRoot);
    }
    GitHandles::Index index;
    const bool readable = git_repository_index(index.out(), repository) == 0 && git_index_read(index.get(), 0) == 0;
    git_error_clear();
    const QStringList removed = WriteLeftovers::removeIn(siteRoot, [&](const QString &relative) {
        // An index that cannot be read keeps everything.
        return !readable || git_index_get_bypath(index.get(), relative.toUtf8().constData(), 0) != nullptr;
    });
    // Released only now, because the callback reads the index for as long as removeIn runs.
    index.reset();
    git_repository_free(repository);
    return removed;
}

} // namespace Ravelsund::UntrackedLeftovers

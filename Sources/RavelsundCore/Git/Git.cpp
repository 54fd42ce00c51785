#include "Git/Git.h"

#include "Git/GitNetworkStream.h"

#include <git2.h>
#include <mutex>

namespace Ravelsund::Git {

void ensureInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] {
        git_libgit2_init();
        // Folders of up to a few thousand files stay in libgit2's object
        // cache (its default keeps only trees below 4 KB, about 100 files,
        // and reads every larger one from disk again on each walk, diff and
        // merge).
        git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, int(GIT_OBJECT_TREE), size_t(256 * 1024));
        // Transfers over HTTP(S) end when a server stops answering.
        GitNetworkStream::install();
    });
}

QString version()
{
    ensureInitialized();
    int major = 0, minor = 0, revision = 0;
    git_libgit2_version(&major, &minor, &revision);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

Features features()
{
    ensureInitialized();
    return Features(git_libgit2_features());
}

} // namespace Ravelsund::Git

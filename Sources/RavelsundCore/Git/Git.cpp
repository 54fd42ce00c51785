#include "Git/Git.h"

#include <git2.h>
#include <mutex>

namespace Ravelsund::Git {

void ensureInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { git_libgit2_init(); });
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

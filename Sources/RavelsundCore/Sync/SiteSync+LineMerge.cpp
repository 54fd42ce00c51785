#include "Git/Git.h"
#include "Git/GitError.h"
#include "Sync/SiteSync.h"

#include <git2.h>

namespace Ravelsund {

std::optional<QString> SiteSync::mergeLines(const QString &base, const QString &server, const QString &local)
{
    Git::ensureInitialized();
    const QByteArray baseBytes = base.toUtf8(), serverBytes = server.toUtf8(), localBytes = local.toUtf8();
    git_merge_file_input ancestor, ours, theirs;
    const QString prepare = QStringLiteral("Merge-Eingabe");
    GitError::check(git_merge_file_input_init(&ancestor, GIT_MERGE_FILE_INPUT_VERSION), prepare);
    GitError::check(git_merge_file_input_init(&ours, GIT_MERGE_FILE_INPUT_VERSION), prepare);
    GitError::check(git_merge_file_input_init(&theirs, GIT_MERGE_FILE_INPUT_VERSION), prepare);
    ancestor.ptr = baseBytes.constData();
    ancestor.size = size_t(baseBytes.size());
    ours.ptr = serverBytes.constData();
    ours.size = size_t(serverBytes.size());
    theirs.ptr = localBytes.constData();
    theirs.size = size_t(localBytes.size());

    git_merge_file_result result{};
    GitError::check(git_merge_file(&result, &ancestor, &ours, &theirs, nullptr), QStringLiteral("Text zusammenführen"));
    std::optional<QString> merged;
    if (result.automergeable && result.ptr)
        merged = QString::fromUtf8(result.ptr, qsizetype(result.len));
    git_merge_file_result_free(&result);
    return merged;
}

} // namespace Ravelsund

#include "Git/LineChanges.h"

#include "Git/Git.h"

#include <QStringList>

#include <git2.h>

#include <algorithm>

namespace Ravelsund::LineChanges {

namespace {

int countHunk(const git_diff_delta *, const git_diff_hunk *hunk, void *payload)
{
    *static_cast<int *>(payload) += std::max(hunk->old_lines, hunk->new_lines);
    return 0;
}

// The old line-by-line comparison, for the case libgit2 cannot diff.
int positional(const QString &oldText, const QString &newText)
{
    const QStringList a = oldText.split(u'\n');
    const QStringList b = newText.split(u'\n');
    const qsizetype common = std::min(a.size(), b.size());
    int changed = 0;
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            ++changed;
    }
    return changed + int(std::abs(a.size() - b.size()));
}

} // namespace

int count(const QString &oldText, const QString &newText)
{
    if (oldText == newText)
        return 0;
    Git::ensureInitialized();
    const QByteArray a = oldText.toUtf8();
    const QByteArray b = newText.toUtf8();
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    // Text even when it holds a NUL: the editor's texts are text.
    options.flags = GIT_DIFF_FORCE_TEXT;
    int changed = 0;
    if (git_diff_buffers(a.constData(), size_t(a.size()), nullptr, b.constData(), size_t(b.size()), nullptr,
                         &options, nullptr, nullptr, countHunk, nullptr, &changed) != 0)
        return positional(oldText, newText);
    return changed;
}

} // namespace Ravelsund::LineChanges

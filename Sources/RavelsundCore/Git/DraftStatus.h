#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace Ravelsund {

// What of the draft is not yet on the server and not yet published.
struct DraftStatus
{
    // commits of HEAD the server's draft lacks (or its live branch, without a draft)
    int notUploaded = 0;
    // commits of HEAD the server's live branch lacks
    int unpublishedCommits = 0;
    // paths that publishing HEAD would change on the live branch, plus every uncommitted path
    QSet<QString> unpublished;
    // the working-folder changes, sorted
    QStringList uncommitted;
    // paths the server's draft lacks: those the commits not uploaded change
    // (against the server's draft, else its live branch), plus every
    // uncommitted path
    QSet<QString> notUploadedPaths;

    friend bool operator==(const DraftStatus &, const DraftStatus &) = default;
};

} // namespace Ravelsund

#pragma once

#include "Merge/DataMerge.h"
#include "Sync/SiteSync.h"

#include <map>

namespace Ravelsund::DataMergeRuns {

// The two passes of the data-file and the document merge share these steps:
// the conflicts of the first pass are put to `resolve` one at a time, in
// order; the answers (by location, a later one replacing an earlier one)
// decide the second pass; its lists become the file's outcome.
std::map<QString, MergeChoice> askAbout(const QString &path, const std::vector<DataMerge::Conflict> &conflicts,
                                        const SiteSync::Resolve &resolve);
DataMerge::Choose lookup(const std::map<QString, MergeChoice> &answers);
// The outcome with the server's text and the merge's lists, "<path>: " before each place.
SiteSync::EntryOutcome outcomeOf(const QString &path, const QString &serverText, const DataMerge &merge);

} // namespace Ravelsund::DataMergeRuns

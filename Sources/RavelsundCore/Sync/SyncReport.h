#pragma once

#include "Sync/MergeConflict.h"

#include <QStringList>
#include <cstdint>
#include <vector>

namespace Ravelsund {

// What one synchronisation or publication did.
struct SyncReport
{
    enum class Action { nothing, pushed, fastForwarded, merged };

    Action action = Action::nothing;
    // places both sides changed that were merged without asking
    QStringList autoMerged;
    // conflicts that a decision settled during the merge
    std::vector<MergeConflict> resolved;
    // attempts the operation used
    std::int64_t attempts = 0;

    friend bool operator==(const SyncReport &, const SyncReport &) = default;
};

QString toString(SyncReport::Action action);

} // namespace Ravelsund

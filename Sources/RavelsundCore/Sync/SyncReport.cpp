#include "Sync/SyncReport.h"

namespace Ravelsund {

QString toString(SyncReport::Action action)
{
    switch (action) {
    case SyncReport::Action::nothing:
        return QStringLiteral("nothing");
    case SyncReport::Action::pushed:
        return QStringLiteral("pushed");
    case SyncReport::Action::fastForwarded:
        return QStringLiteral("fastForwarded");
    case SyncReport::Action::merged:
        return QStringLiteral("merged");
    }
    return QStringLiteral("nothing");
}

} // namespace Ravelsund

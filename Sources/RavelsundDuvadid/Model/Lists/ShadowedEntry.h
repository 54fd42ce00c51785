#pragma once

#include "Model/Lists/EntryRef.h"

#include <QString>

namespace Ravelsund {

// An entry whose address a page file serves instead, so the built site never
// shows the entry: the entry and that page file's site path.
struct ShadowedEntry
{
    EntryRef entry;
    QString file;

    friend bool operator==(const ShadowedEntry &, const ShadowedEntry &) = default;
};

} // namespace Ravelsund

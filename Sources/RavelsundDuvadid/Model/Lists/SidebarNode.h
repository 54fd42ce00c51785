#pragma once

#include "Model/Lists/SidebarItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace Ravelsund {

// One row of the sidebar's collection outline: a collection or one of its
// folders, with the number of entries in it and below it.
struct SidebarNode
{
    SidebarItem id;
    QString name;
    QString icon; // system symbol name: "tray.full", "folder"
    qsizetype count = 0;
    // The sub-folders; none when there are none.
    std::optional<std::vector<SidebarNode>> children;

    friend bool operator==(const SidebarNode &, const SidebarNode &) = default;
};

} // namespace Ravelsund

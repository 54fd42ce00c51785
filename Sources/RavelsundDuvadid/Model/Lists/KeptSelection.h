#pragma once

#include "Model/Lists/SidebarItem.h"

#include <QString>

#include <optional>

namespace Ravelsund {

class SiteModel;

// The place a person works at in the window, the sidebar's item and the
// selected entry, taken before the site is read anew (a reload, the same
// site opened again) and put back where the site still has it.
struct KeptSelection
{
    std::optional<SidebarItem> sidebar;
    std::optional<QString> entry;

    static KeptSelection of(const SiteModel &model);
    // The sidebar item comes back: a collection or one of its folders while
    // its schema exists, the project files, a collection's overview, the
    // media and the pages always, the trash never. Then, with that item
    // back and no entry selected, the entry is selected again when the
    // lists still have it.
    void restore(SiteModel &model) const;

    friend bool operator==(const KeptSelection &, const KeptSelection &) = default;
};

} // namespace Ravelsund

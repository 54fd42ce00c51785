#pragma once

#include "Model/Menus/MenuPlace.h"

namespace Ravelsund {

// A place under which the selected entry could be linked; taken when the
// entry is already linked directly under it.
struct MenuTarget
{
    MenuPlace place;
    bool taken = false;

    friend bool operator==(const MenuTarget &, const MenuTarget &) = default;
};

} // namespace Ravelsund

#pragma once

#include <utility>

namespace Ravelsund {

// Stores a property's new value and announces it through the owner's
// change signal, only when the value differs from the stored one.
template <class Owner, class T> void writeEqual(Owner *owner, T &slot, T value, void (Owner::*changed)())
{
    if (slot == value)
        return;
    slot = std::move(value);
    (owner->*changed)();
}

} // namespace Ravelsund

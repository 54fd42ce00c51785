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

// Announces a property through the owner's change signal when a value
// replaced as a whole (with others) differs from the one before.
template <class Owner> void announceIf(Owner *owner, bool differs, void (Owner::*changed)())
{
    if (differs)
        (owner->*changed)();
}

} // namespace Ravelsund

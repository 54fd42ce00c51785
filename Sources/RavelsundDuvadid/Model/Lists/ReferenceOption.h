#pragma once

#include <QString>

namespace Ravelsund {

// An entry a reference field may name: its Astro identifier and its title.
struct ReferenceOption
{
    QString id;
    QString title;

    friend bool operator==(const ReferenceOption &, const ReferenceOption &) = default;
};

} // namespace Ravelsund

#pragma once

#include "Tooling/SemVer.h"

#include <QStringView>
#include <optional>

namespace Ravelsund::SemVerRange {

// Whether the version satisfies an npm version range such as the "engines"
// "node" field: alternatives joined by "||", each a hyphen range or a list
// of comparators (>=, >, <=, <, ^, ~, = or none, with x/*/missing parts as
// wildcards). Unreadable alternatives are skipped; nothing when no
// alternative can be read at all.
//
// Partial versions have their own, simpler meaning than in npm: ">1" holds
// for 1.0.1, "<=1" does not hold for 1.5.0, "^0" and "^0.0" mean >=0.0.0
// <0.0.1, and the upper end of a hyphen range is inclusive as written.
std::optional<bool> satisfies(const SemVer &version, QStringView range);

} // namespace Ravelsund::SemVerRange

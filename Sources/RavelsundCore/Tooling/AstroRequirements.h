#pragma once

#include <QString>

namespace Ravelsund::AstroRequirements {

// The number of entries of ".astro/collections" whose names end with
// ".schema.json"; 0 when the folder is missing or unreadable.
int schemaCount(const QString &siteRoot);

} // namespace Ravelsund::AstroRequirements

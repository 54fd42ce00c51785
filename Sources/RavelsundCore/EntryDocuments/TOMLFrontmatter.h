#pragma once

#include <QString>

namespace Ravelsund {

// Whether an entry text has TOML front matter: "+++" at its very start, after
// any number of byte-order marks (nothing else is skipped).
bool hasTOMLFrontmatter(const QString &text);

} // namespace Ravelsund

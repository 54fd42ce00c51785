#pragma once

#include <QString>

namespace Ravelsund {

// How many lines differ between two texts, by a line diff (libgit2's): a
// changed line counts once, an added or removed line once, and lines that
// only moved down or up because of other changes not at all. Each run of
// changes counts the longer of its two sides.
namespace LineChanges {

int count(const QString &oldText, const QString &newText);

} // namespace LineChanges
} // namespace Ravelsund

#pragma once

#include "Git/FileChange.h"

#include <QString>
#include <functional>
#include <vector>

namespace Ravelsund {

// The German messages of the application's own commits.
namespace CommitMessage {

// Builds the message for a list of working-tree changes. `isEntry` tells
// which site paths are entries (also inside the project trash), `title` gives
// an existing entry's display title, `exists` whether a path exists now.
QString make(const std::vector<FileChange> &changes, const std::function<bool(const QString &)> &isEntry,
             const std::function<QString(const QString &)> &title, const std::function<bool(const QString &)> &exists);

// The parts in which two paths differ, joined by " → ".
QString shortPair(const QString &a, const QString &b);

} // namespace CommitMessage
} // namespace Ravelsund

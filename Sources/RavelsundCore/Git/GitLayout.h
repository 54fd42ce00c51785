#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {
class SiteWalk;
}

namespace Ravelsund::GitLayout {

// What, in a working folder, would make git read more than the folder's own
// plain repository: no ".git" folder of its own (git then searches the
// folders above), ".git" that is no folder or no valid repository, Git data
// shared through ".git/commondir", a working tree elsewhere
// ("core.worktree"), submodules (".gitmodules", ".git/modules") or a
// repository below the folder (git enters it for a submodule and runs what
// its own configuration names). A short German description of the first
// such finding; nothing for the plain layout.
std::optional<QString> unusual(const QString &workingFolder);

// The same, with the repositories below the folder taken from a walk of it
// made already (the walk of the working folder's canonical path).
std::optional<QString> unusual(const QString &workingFolder, const SiteWalk &walk);

} // namespace Ravelsund::GitLayout

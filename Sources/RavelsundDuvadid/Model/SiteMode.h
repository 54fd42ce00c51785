#pragma once

namespace Ravelsund {

// How a site is open: as a plain folder or as a Git working copy.
enum class SiteMode { Folder, Git };

} // namespace Ravelsund

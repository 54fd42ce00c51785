#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// The installer's progress lines (npm, pnpm, yarn, corepack) that say how far
// an install got, in German for the status line; every other line (warnings,
// notes, the installer's own chatter) gives nothing.
namespace InstallProgress {

std::optional<QString> of(const QString &line);

} // namespace InstallProgress
} // namespace Ravelsund

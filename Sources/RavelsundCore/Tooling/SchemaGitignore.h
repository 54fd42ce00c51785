#pragma once

#include <QString>
#include <optional>

namespace Ravelsund::SchemaGitignore {

// The ".gitignore" text rewritten so that ".astro/collections" stays in the
// repository, or nothing when the text needs no change.
std::optional<QString> keepSchemas(const QString &text);

} // namespace Ravelsund::SchemaGitignore

#pragma once

#include "Git/GitCredentials.h"

#include <QStringList>
#include <optional>
#include <stop_token>

namespace Ravelsund {

// Checks access to any smart-HTTP Git server with the Git transfer itself:
// the server's advertisement of the references a push could update, which
// a server gives only to those who may push. Blocking: runs off the GUI
// thread.
namespace GitAccessCheck {

// The branches and tags of the repository at `address` (empty for an empty
// repository). Throws GitError (kind authentication for a refused account
// or password, forbidden/notFound for 403/404) and CancellationError.
QStringList pushableReferences(const QString &address, const std::optional<GitCredentials> &credentials,
                               std::stop_token stop = {});

} // namespace GitAccessCheck

} // namespace Ravelsund

#pragma once

#include "Git/GitCredentials.h"

#include <optional>

namespace Ravelsund {

// Where a transfer gets its credentials from. A transfer asks at most once,
// and only when the server wants a user name and password and the address
// it talks to is the remote's own (same scheme, host and port; https, or
// http to a loopback host). `address` is that address without user
// information.
//
// Called on the thread that runs the transfer, inside the libgit2 call: an
// implementation may block there (for instance while the GUI thread asks the
// keychain or the user). Returning none offers nothing, and the transfer
// fails with the kind `authentication`. An exception thrown here aborts the
// transfer and is rethrown unchanged by the transfer operation.
class GitCredentialProvider
{
public:
    virtual ~GitCredentialProvider() = default;
    virtual std::optional<GitCredentials> credentials(const QString &address) = 0;
};

// The provider for credentials already at hand (or none, for anonymous transfers).
class FixedGitCredentials : public GitCredentialProvider
{
public:
    explicit FixedGitCredentials(std::optional<GitCredentials> credentials) : m_credentials(std::move(credentials)) {}
    std::optional<GitCredentials> credentials(const QString &) override { return m_credentials; }

private:
    std::optional<GitCredentials> m_credentials;
};

} // namespace Ravelsund

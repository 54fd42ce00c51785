#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// A user name and a token (personal access or OAuth token, sent as the HTTPS
// password) for one Git server. The token stays in memory and in the
// keychain only: it is never logged, shown, or put on a command line.
struct GitCredentials
{
    QString username;
    QString token;

    // "ravelsund-git:" + lower-cased host (+ ":" + explicit port), or nothing
    // for an address without a host (scp-like, no scheme, empty).
    static std::optional<QString> keychainService(const QString &remoteURL);
    // The owner in scheme://host/owner/repository, or nothing.
    static std::optional<QString> suggestedAccount(const QString &remoteURL);
    // Whether a token of the application may be sent to this address: always
    // over https, over http only to a loopback host.
    static bool maySendToken(const QString &remoteURL);

    // The keychain item of a server and account. Throws GitError.
    static GitCredentials fromKeychain(const QString &service, const QString &account);
    static bool hasKeychainEntry(const QString &service, const QString &account);
    // Creates the item (with its label) or updates the token of an existing
    // one. Throws GitError.
    void saveToKeychain(const QString &service) const;
};

} // namespace Ravelsund

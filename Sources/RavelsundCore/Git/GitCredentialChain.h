#pragma once

#include "Git/GitCredentialProvider.h"
#include "Git/GitCredentials.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace Ravelsund {

// The credentials of one remote address, asked in this order: what the
// user's git credential helpers gave earlier (cached), the helpers
// themselves, then the application's own source (a stored or signed-in
// token). Remembers where the last credentials came from, and forgets them
// when the server refused them. The application's own credentials that a
// server refused are never offered again by this chain: a renewed or newly
// stored token is, the refused one is not (a server that locks an account
// after a few failed logins sees one).
//
// credentials() and rejected() block while git runs; they are meant for the
// repository's worker thread. The *Async forms run them on a worker for
// callers on the GUI thread.
class GitCredentialChain : public GitCredentialProvider
{
public:
    enum class Source { gitHelper, app };

    // The application's own source; may throw (a GitError for a missing
    // keychain item, say), and the error reaches the caller unchanged.
    using Fallback = std::function<std::optional<GitCredentials>()>;
    using FillHelper = std::function<std::optional<GitCredentials>(const QString &url, const QString &folder)>;
    using RejectHelper = std::function<void(const GitCredentials &, const QString &url, const QString &folder)>;

    GitCredentialChain(QString url, QString folder, Fallback fallback);
    // With other helper steps than `git credential fill` / `reject`.
    GitCredentialChain(QString url, QString folder, Fallback fallback, FillHelper fill, RejectHelper reject);

    const QString &url() const { return m_url; }

    std::optional<GitCredentials> credentials();
    // As the provider of a fetch or push: the same answer, whatever address
    // the transfer talks to (it only asks for the remote's own address).
    std::optional<GitCredentials> credentials(const QString &address) override;
    // The same answer for a request to the host's web API: no Git transfer,
    // so what the last transfer used, and what a refusal of it forgets,
    // stays as it is.
    std::optional<GitCredentials> credentialsForAPI();
    // Only the application's own source, for an API that takes tokens where
    // the user's Git helpers may hold a password.
    std::optional<GitCredentials> applicationCredentialsForAPI();
    void rejected();
    QCoro::Task<std::optional<GitCredentials>> credentialsAsync();
    QCoro::Task<std::optional<GitCredentials>> credentialsForAPIAsync();
    QCoro::Task<std::optional<GitCredentials>> applicationCredentialsForAPIAsync();
    QCoro::Task<> rejectedAsync();

    std::optional<Source> lastSource() const;
    std::optional<QString> lastUsername() const;
    std::optional<GitCredentials> lastCredentials() const;

private:
    struct Last
    {
        GitCredentials credentials;
        Source source;
    };

    std::optional<Last> lookup();
    std::optional<GitCredentials> fromApplication();

    QString m_url;
    QString m_folder;
    Fallback m_fallback;
    FillHelper m_fillHelper;
    RejectHelper m_rejectHelper;

    mutable std::mutex m_lock; // guards the members below, never held across a wait
    std::optional<GitCredentials> m_cached;
    std::optional<Last> m_last;
    std::optional<GitCredentials> m_refusedApplication;
};

} // namespace Ravelsund

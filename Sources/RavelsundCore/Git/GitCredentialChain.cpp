#include "Git/GitCredentialChain.h"

#include "Foundation/PoolRun.h"
#include "Git/GitCredentialHelper.h"

#include <QCoroFuture>

namespace Ravelsund {

GitCredentialChain::GitCredentialChain(QString url, QString folder, Fallback fallback)
    : GitCredentialChain(
          std::move(url), std::move(folder), std::move(fallback),
          [](const QString &address, const QString &) { return GitCredentialHelper::fillBlocking(address); },
          [](const GitCredentials &credentials, const QString &address, const QString &) {
              GitCredentialHelper::rejectBlocking(credentials, address);
          })
{}

GitCredentialChain::GitCredentialChain(QString url, QString folder, Fallback fallback, FillHelper fill,
                                       RejectHelper reject)
    : m_url(std::move(url)), m_folder(std::move(folder)), m_fallback(std::move(fallback)),
      m_fillHelper(std::move(fill)), m_rejectHelper(std::move(reject))
{}

std::optional<GitCredentialChain::Last> GitCredentialChain::lookup()
{
    {
        std::lock_guard guard(m_lock);
        if (m_cached)
            return Last{*m_cached, Source::gitHelper};
    }
    if (std::optional<GitCredentials> fromHelper = m_fillHelper(m_url, m_folder)) {
        std::lock_guard guard(m_lock);
        m_cached = fromHelper;
        return Last{*fromHelper, Source::gitHelper};
    }
    if (std::optional<GitCredentials> fromApp = fromApplication()) // an error passes to the caller
        return Last{*fromApp, Source::app};
    return std::nullopt;
}

std::optional<GitCredentials> GitCredentialChain::fromApplication()
{
    // The application's own token goes only where it may be sent: https, or
    // plain http to this machine.
    if (!m_fallback || !GitCredentials::maySendToken(m_url))
        return std::nullopt;
    std::optional<GitCredentials> found = m_fallback();
    std::lock_guard guard(m_lock);
    if (found && m_refusedApplication && found->username == m_refusedApplication->username
        && found->token == m_refusedApplication->token)
        return std::nullopt;
    return found;
}

std::optional<GitCredentials> GitCredentialChain::credentials()
{
    const std::optional<Last> found = lookup(); // an error leaves the last credentials as they were
    std::lock_guard guard(m_lock);
    m_last = found;
    return found ? std::optional(found->credentials) : std::nullopt;
}

std::optional<GitCredentials> GitCredentialChain::credentialsForAPI()
{
    const std::optional<Last> found = lookup();
    return found ? std::optional(found->credentials) : std::nullopt;
}

std::optional<GitCredentials> GitCredentialChain::applicationCredentialsForAPI()
{
    return fromApplication();
}

std::optional<GitCredentials> GitCredentialChain::credentials([[maybe_unused]] const QString &address)
{
    return credentials();
}

void GitCredentialChain::rejected()
{
    std::optional<Last> taken;
    {
        std::lock_guard guard(m_lock);
        taken = std::exchange(m_last, std::nullopt);
        m_cached.reset();
        if (taken && taken->source == Source::app)
            m_refusedApplication = taken->credentials;
    }
    if (taken && taken->source == Source::gitHelper)
        m_rejectHelper(taken->credentials, m_url, m_folder);
}

QCoro::Task<std::optional<GitCredentials>> GitCredentialChain::credentialsAsync()
{
    auto future = runInPool([this] { return credentials(); });
    co_return co_await future;
}

QCoro::Task<std::optional<GitCredentials>> GitCredentialChain::credentialsForAPIAsync()
{
    auto future = runInPool([this] { return credentialsForAPI(); });
    co_return co_await future;
}

QCoro::Task<std::optional<GitCredentials>> GitCredentialChain::applicationCredentialsForAPIAsync()
{
    auto future = runInPool([this] { return applicationCredentialsForAPI(); });
    co_return co_await future;
}

QCoro::Task<> GitCredentialChain::rejectedAsync()
{
    auto future = runInPool([this] { rejected(); });
    co_await future;
}

std::optional<GitCredentialChain::Source> GitCredentialChain::lastSource() const
{
    std::lock_guard guard(m_lock);
    return m_last ? std::optional(m_last->source) : std::nullopt;
}

std::optional<QString> GitCredentialChain::lastUsername() const
{
    std::lock_guard guard(m_lock);
    return m_last ? std::optional(m_last->credentials.username) : std::nullopt;
}

std::optional<GitCredentials> GitCredentialChain::lastCredentials() const
{
    std::lock_guard guard(m_lock);
    return m_last ? std::optional(m_last->credentials) : std::nullopt;
}

} // namespace Ravelsund

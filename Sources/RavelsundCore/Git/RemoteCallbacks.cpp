#include "Git/RemoteCallbacks.h"

#include "Git/GitError.h"
#include "Git/RemoteAddress.h"

#include <git2.h>

namespace Ravelsund {

void RemoteCallbacks::install(git_remote_callbacks &callbacks)
{
    callbacks.credentials = [](git_credential **out, const char *url, const char *user, unsigned int types,
                               void *payload) {
        return acquireCredentials(reinterpret_cast<void **>(out), url, user, types, payload);
    };
    callbacks.push_update_reference = &RemoteCallbacks::updateReference;
    callbacks.payload = this;
}

namespace {

// libgit2 sets no text of its own when the callback gives up.
int refuse()
{
    git_error_set_str(GIT_ERROR_NET, "Zugangsdaten fehlen oder wurden abgelehnt");
    return GIT_EAUTH;
}

} // namespace

int RemoteCallbacks::acquireCredentials(void **out, const char *url, const char *, unsigned int allowedTypes,
                                        void *payload)
{
    auto *self = static_cast<RemoteCallbacks *>(payload);
    if (!self)
        return -1;
    ++self->m_attempts;
    // A server that refuses what it got is not asked again: the second
    // request of a transfer ends it with GIT_EAUTH.
    if (self->m_attempts != 1 || !self->m_provider || !(allowedTypes & GIT_CREDENTIAL_USERPASS_PLAINTEXT))
        return refuse();
    const QString requested = url ? QString::fromUtf8(url) : QString();
    if (!RemoteAddress::mayReceiveCredentials(self->m_remoteAddress, requested))
        return refuse();
    std::optional<GitCredentials> credentials;
    try {
        credentials = self->m_provider->credentials(RemoteAddress::redacted(requested));
    } catch (...) {
        self->m_providerError = std::current_exception();
        git_error_set_str(GIT_ERROR_CALLBACK, "credential provider failed");
        return GIT_EUSER;
    }
    if (!credentials)
        return refuse();
    return git_credential_userpass_plaintext_new(reinterpret_cast<git_credential **>(out),
                                                 credentials->username.toUtf8().constData(),
                                                 credentials->token.toUtf8().constData());
}

int RemoteCallbacks::updateReference(const char *ref, const char *status, void *payload)
{
    auto *self = static_cast<RemoteCallbacks *>(payload);
    if (self && status)
        self->m_rejected.push_back({ref ? QString::fromUtf8(ref) : QStringLiteral("?"), QString::fromUtf8(status)});
    return 0;
}

void RemoteCallbacks::check(int result, const QString &step) const
{
    if (result < 0 && m_providerError)
        std::rethrow_exception(m_providerError);
    GitError::check(result, step);
}

} // namespace Ravelsund

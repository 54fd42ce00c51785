#include "Git/RemoteCallbacks.h"

#include "Foundation/CancellationError.h"
#include "Git/GitError.h"
#include "Git/RemoteAddress.h"

#include <QCoreApplication>
#include <git2.h>

namespace Ravelsund {

void RemoteCallbacks::install(git_remote_callbacks &callbacks)
{
    callbacks.credentials = [](git_credential **out, const char *url, const char *user, unsigned int types,
                               void *payload) {
        return acquireCredentials(reinterpret_cast<void **>(out), url, user, types, payload);
    };
    callbacks.push_update_reference = &RemoteCallbacks::updateReference;
    // libgit2 ends the transfer when a progress callback returns an error:
    // the object download, the server's progress lines and the packing of a
    // push each report often enough to end a long transfer soon.
    callbacks.transfer_progress = [](const git_indexer_progress *, void *payload) { return progress(payload); };
    callbacks.sideband_progress = [](const char *, int, void *payload) { return progress(payload); };
    callbacks.pack_progress = [](int, uint32_t, uint32_t, void *payload) { return progress(payload); };
    callbacks.push_transfer_progress = [](unsigned int, unsigned int, size_t, void *payload) {
        return progress(payload);
    };
    callbacks.payload = this;
}

int RemoteCallbacks::progress(void *payload)
{
    auto *self = static_cast<RemoteCallbacks *>(payload);
    // Its own stop, or that of the work around it (a window's).
    if (!self || !self->m_transfer.stopRequested())
        return 0;
    self->m_stopped = true;
    git_error_set_str(GIT_ERROR_CALLBACK, "cancelled");
    return GIT_EUSER;
}

void RemoteCallbacks::checkNotStopped() const
{
    if (m_transfer.stopRequested())
        throw CancellationError();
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
    if (self->m_transfer.stopRequested())
        return progress(payload);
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
    if (result < 0 && (m_stopped || m_transfer.stopped() || (result == GIT_EUSER && m_transfer.stopRequested())))
        throw CancellationError();
    if (result < 0 && m_transfer.timedOut())
        throw GitError(result, step + QStringLiteral(": ") + QCoreApplication::translate("RemoteCallbacks", "Server antwortet nicht"),
                       GitError::Kind::other);
    if (result < 0 && m_providerError)
        std::rethrow_exception(m_providerError);
    GitError::check(result, step);
}

} // namespace Ravelsund

#pragma once

#include "Git/GitCredentialProvider.h"
#include "Git/GitNetworkStream.h"

#include <QString>
#include <exception>
#include <stop_token>
#include <vector>

struct git_remote_callbacks;

namespace Ravelsund {

// The callbacks of one libgit2 transfer (fetch, push or clone): offers the
// provider's credentials once, to the remote's own address only, collects
// the references the server refused, and ends the transfer at its next
// progress report once `stop` is requested, or the stop of a
// GitNetworkStream::Transfer around it on the same thread (a window's work),
// and at once while it waits for the server. Made anew for every transfer, on
// the thread that runs it.
class RemoteCallbacks
{
public:
    struct Rejection
    {
        QString ref;
        QString reason;
    };

    // `remoteAddress` is the address the transfer was started with.
    RemoteCallbacks(GitCredentialProvider *provider, QString remoteAddress, std::stop_token stop = {})
        : m_provider(provider), m_remoteAddress(std::move(remoteAddress)), m_stop(std::move(stop))
    {}

    void install(git_remote_callbacks &callbacks);

    int attempts() const { return m_attempts; }
    const std::vector<Rejection> &rejected() const { return m_rejected; }

    // Checks a libgit2 transfer result: a transfer ended because the stop
    // was requested throws CancellationError, one whose server did not
    // answer in time a GitError "Server antwortet nicht", an exception from
    // the provider is rethrown, then the result goes through GitError::check.
    void check(int result, const QString &step) const;
    // Throws CancellationError when the stop was requested: before a
    // transfer starts.
    void checkNotStopped() const;

private:
    static int acquireCredentials(void **out, const char *url, const char *usernameFromUrl, unsigned int allowedTypes,
                                  void *payload);
    static int updateReference(const char *ref, const char *status, void *payload);
    static int progress(void *payload);

    GitCredentialProvider *m_provider;
    QString m_remoteAddress;
    int m_attempts = 0;
    std::vector<Rejection> m_rejected;
    std::exception_ptr m_providerError;
    std::stop_token m_stop;
    bool m_stopped = false;
    GitNetworkStream::Transfer m_transfer{m_stop};
};

} // namespace Ravelsund

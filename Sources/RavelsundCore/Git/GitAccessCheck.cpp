#include "Git/GitAccessCheck.h"

#include "Git/Git.h"
#include "Git/GitCredentialProvider.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/RemoteAddress.h"
#include "Git/RemoteCallbacks.h"

#include <git2.h>

namespace Ravelsund {

QStringList GitAccessCheck::pushableReferences(const QString &address,
                                               const std::optional<GitCredentials> &credentials,
                                               std::stop_token stop)
{
    Git::ensureInitialized();
    const QString step = QStringLiteral("Zugang prüfen bei ") + RemoteAddress::redacted(address);
    FixedGitCredentials provider(credentials);
    RemoteCallbacks callbacks(&provider, address, std::move(stop));
    callbacks.checkNotStopped();
    // Made after the callbacks, so its connection ends before they do.
    GitHandles::Remote remote;
    const QByteArray url = RemoteAddress::forTransport(address).toUtf8();
    GitError::check(git_remote_create_detached(remote.out(), url.constData()), step);
    git_remote_callbacks installed;
    GitError::check(git_remote_init_callbacks(&installed, GIT_REMOTE_CALLBACKS_VERSION), step);
    callbacks.install(installed);
    callbacks.check(git_remote_connect(remote.get(), GIT_DIRECTION_PUSH, &installed, nullptr, nullptr), step);

    const git_remote_head **heads = nullptr;
    size_t count = 0;
    GitError::check(git_remote_ls(&heads, &count, remote.get()), step);
    QStringList names;
    for (size_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(heads[i]->name);
        // An empty repository advertises its capabilities under this name.
        if (name != QLatin1String("capabilities^{}"))
            names << name;
    }
    git_remote_disconnect(remote.get());
    return names;
}

} // namespace Ravelsund

#include "Git/Git.h"
#include "Git/GitCredentialProvider.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"
#include "Git/GitRepository.h"
#include "Git/RemoteAddress.h"
#include "Git/RemoteCallbacks.h"

#include <QDir>
#include <git2.h>

namespace Ravelsund {

namespace {

// A remote of its own for one transfer: libgit2 keeps a remote's HTTP
// connection open after the transfer for the next one (keep-alive), and
// sends the next transfer's first request into it even after the server has
// closed it for being idle, or restarted; the transfer then fails without
// reaching the server. A copy of "origin" has no connection yet, and its
// own goes with it when the transfer ends.
//
// The copy connects to the address without the user name the stored one
// may carry (RemoteAddress::forTransport); the configuration keeps it.
GitHandles::Remote connectionOf(git_remote *origin)
{
    GitHandles::Remote remote;
    const QString step = QStringLiteral("Remote origin");
    GitError::check(git_remote_dup(remote.out(), origin), step);
    const auto connectWithout = [&](const char *stored, int (*set)(git_remote *, const char *)) {
        if (!stored)
            return;
        const QByteArray address = RemoteAddress::forTransport(QString::fromUtf8(stored)).toUtf8();
        if (address != stored)
            GitError::check(set(remote.get(), address.constData()), step);
    };
    connectWithout(git_remote_url(origin), &git_remote_set_instance_url);
    connectWithout(git_remote_pushurl(origin), &git_remote_set_instance_pushurl);
    return remote;
}

// The clone's "origin" keeps the address as given; its transfer connects
// without the user name (see connectionOf).
int createOrigin(git_remote **out, git_repository *repository, const char *name, const char *url, void *)
{
    if (const int result = git_remote_create(out, repository, name, url); result < 0)
        return result;
    const QByteArray address = RemoteAddress::forTransport(QString::fromUtf8(url)).toUtf8();
    if (address == url)
        return 0;
    if (const int result = git_remote_set_instance_url(*out, address.constData()); result < 0) {
        git_remote_free(*out);
        *out = nullptr;
        return result;
    }
    return 0;
}

} // namespace

GitRepository GitRepository::clone(const QString &address, const QString &folder,
                                   const std::optional<GitCredentials> &credentials, std::stop_token stop)
{
    FixedGitCredentials provider(credentials);
    return clone(address, folder, provider, std::move(stop));
}

GitRepository GitRepository::clone(const QString &address, const QString &folder, GitCredentialProvider &provider,
                                   std::stop_token stop)
{
    Git::ensureInitialized();
    git_clone_options options;
    GitError::check(git_clone_options_init(&options, GIT_CLONE_OPTIONS_VERSION), QStringLiteral("Klon-Optionen"));
    RemoteCallbacks callbacks(&provider, address, std::move(stop));
    callbacks.checkNotStopped();
    callbacks.install(options.fetch_opts.callbacks);
    options.remote_cb = &createOrigin;
    git_repository *repo = nullptr;
    const QByteArray url = address.toUtf8();
    const QByteArray path = QDir::cleanPath(folder).toUtf8();
    callbacks.check(git_clone(&repo, url.constData(), path.constData(), &options),
                    QStringLiteral("Klonen von ") + RemoteAddress::redacted(address));
    return GitRepository(repo);
}

void GitRepository::fetch(const std::optional<GitCredentials> &credentials, std::stop_token stop)
{
    FixedGitCredentials provider(credentials);
    fetch(provider, std::move(stop));
}

void GitRepository::fetch(GitCredentialProvider &provider, std::stop_token stop)
{
    git_remote *configured = origin();
    git_fetch_options options;
    GitError::check(git_fetch_options_init(&options, GIT_FETCH_OPTIONS_VERSION), QStringLiteral("Abgleich-Optionen"));
    options.prune = GIT_FETCH_PRUNE;
    // FETCH_HEAD is read by nothing here, and writing it makes libgit2 1.5
    // look up the branch's remote anew on every fetch (memory it never frees).
    options.update_fetchhead = 0;
    const char *url = git_remote_url(configured);
    RemoteCallbacks callbacks(&provider, url ? QString::fromUtf8(url) : QString(), std::move(stop));
    callbacks.checkNotStopped();
    callbacks.install(options.callbacks);
    // Made after the callbacks, so its connection ends before they do.
    const GitHandles::Remote connection = connectionOf(configured);
    git_remote *remote = connection.get();
    callbacks.check(git_remote_fetch(remote, nullptr, &options, "Ravelsund: Abgleich"),
                    QStringLiteral("Abgleich"));
}

void GitRepository::push(const QString &source, const QString &target, const std::optional<GitCredentials> &credentials)
{
    FixedGitCredentials provider(credentials);
    push(source, target, provider);
}

void GitRepository::push(const QString &source, const QString &target, GitCredentialProvider &provider)
{
    // A commit id goes through a reference of its own, so exactly that
    // commit is sent whatever the branch does meanwhile.
    if (const std::optional<GitOid> commit = GitOid::fromString(source)) {
        const QString temporary = QStringLiteral("refs/ravelsund/push");
        git_oid id;
        commit->copyTo(id);
        GitHandles::Reference reference;
        GitError::check(git_reference_create(reference.out(), raw(), temporary.toUtf8().constData(), &id, 1, nullptr),
                        QStringLiteral("Hochladen vorbereiten"));
        struct Cleanup
        {
            git_reference *reference;
            ~Cleanup() { git_reference_delete(reference); }
        } cleanup{reference.get()};
        push(temporary, target, provider);
        return;
    }
    const QString local = (source == QLatin1String("HEAD") || source.startsWith(QLatin1String("refs/")))
                              ? source
                              : QStringLiteral("refs/heads/") + source;
    git_remote *configured = origin();
    git_push_options options;
    GitError::check(git_push_options_init(&options, GIT_PUSH_OPTIONS_VERSION), QStringLiteral("Push-Optionen"));
    // The pack is built on every processor (0: as many threads as there are).
    options.pb_parallelism = 0;
    const char *pushUrl = git_remote_pushurl(configured);
    const char *url = pushUrl ? pushUrl : git_remote_url(configured);
    RemoteCallbacks callbacks(&provider, url ? QString::fromUtf8(url) : QString());
    callbacks.install(options.callbacks);
    // Made after the callbacks, so its connection ends before they do.
    const GitHandles::Remote connection = connectionOf(configured);
    git_remote *remote = connection.get();

    const QByteArray refspec = (local + QStringLiteral(":refs/heads/") + target).toUtf8();
    char *specs[] = {const_cast<char *>(refspec.constData())};
    const git_strarray refspecs{specs, 1};
    callbacks.check(git_remote_push(remote, &refspecs, &options), QStringLiteral("Hochladen"));
    if (!callbacks.rejected().empty()) {
        const auto &first = callbacks.rejected().front();
        throw GitError(GIT_ENONFASTFORWARD, QStringLiteral("Server hat %1 abgelehnt: %2").arg(first.ref, first.reason),
                       GitError::Kind::pushRejected);
    }
}

void GitRepository::push(const std::optional<GitCredentials> &credentials)
{
    FixedGitCredentials provider(credentials);
    push(provider);
}

void GitRepository::push(GitCredentialProvider &provider)
{
    const std::optional<QString> branch = checkedOutBranch();
    if (!branch)
        throw GitError(-1, QStringLiteral("Kein Branch ausgecheckt"), GitError::Kind::other);
    push(*branch, *branch, provider);
}

} // namespace Ravelsund

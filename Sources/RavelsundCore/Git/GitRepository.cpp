#include "Git/GitRepository.h"

#include "Git/Git.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"

#include <QDir>
#include <git2.h>

namespace Ravelsund {

GitRepository::GitRepository(git_repository *handle) : m_handle(handle, git_repository_free) {}

GitRepository GitRepository::open(const QString &folder)
{
    Git::ensureInitialized();
    git_repository *repo = nullptr;
    const QByteArray path = QDir::cleanPath(folder).toUtf8();
    GitError::check(git_repository_open_ext(&repo, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr),
                    QStringLiteral("Öffnen von ") + folder);
    return GitRepository(repo);
}

GitRepository GitRepository::initialize(const QString &folder, const QString &branch, bool bare)
{
    Git::ensureInitialized();
    git_repository_init_options options;
    GitError::check(git_repository_init_options_init(&options, GIT_REPOSITORY_INIT_OPTIONS_VERSION),
                    QStringLiteral("Init-Optionen"));
    options.flags = GIT_REPOSITORY_INIT_MKPATH;
    if (bare)
        options.flags |= GIT_REPOSITORY_INIT_BARE;
    const QByteArray head = branch.toUtf8();
    options.initial_head = head.constData();
    git_repository *repo = nullptr;
    const QByteArray path = QDir::cleanPath(folder).toUtf8();
    GitError::check(git_repository_init_ext(&repo, path.constData(), &options),
                    QStringLiteral("Repository anlegen in ") + folder);
    return GitRepository(repo);
}

std::optional<QString> GitRepository::headBranch() const
{
    GitHandles::Reference head;
    if (git_repository_head(head.out(), raw()) != 0)
        return std::nullopt;
    if (const char *shorthand = git_reference_shorthand(head.get()))
        return QString::fromUtf8(shorthand);
    return std::nullopt;
}

std::optional<QString> GitRepository::originURL() const
{
    GitHandles::Remote remote;
    if (git_remote_lookup(remote.out(), raw(), "origin") != 0)
        return std::nullopt;
    if (const char *url = git_remote_url(remote.get()))
        return QString::fromUtf8(url);
    return std::nullopt;
}

void GitRepository::setOrigin(const QString &address)
{
    const QByteArray url = address.toUtf8();
    if (originURL()) {
        GitError::check(git_remote_set_url(raw(), "origin", url.constData()), QStringLiteral("Remote origin ändern"));
        return;
    }
    GitHandles::Remote remote;
    GitError::check(git_remote_create(remote.out(), raw(), "origin", url.constData()),
                    QStringLiteral("Remote origin anlegen"));
}

bool GitRepository::hasCommits() const
{
    return git_repository_head_unborn(raw()) == 0;
}

} // namespace Ravelsund

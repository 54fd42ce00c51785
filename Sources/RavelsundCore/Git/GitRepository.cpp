#include "Git/GitRepository.h"

#include "Git/Git.h"
#include "Git/GitError.h"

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
    git_reference *head = nullptr;
    if (git_repository_head(&head, raw()) != 0)
        return std::nullopt;
    std::optional<QString> name;
    if (const char *shorthand = git_reference_shorthand(head))
        name = QString::fromUtf8(shorthand);
    git_reference_free(head);
    return name;
}

std::optional<QString> GitRepository::originURL() const
{
    git_remote *remote = nullptr;
    if (git_remote_lookup(&remote, raw(), "origin") != 0)
        return std::nullopt;
    std::optional<QString> url;
    if (const char *u = git_remote_url(remote))
        url = QString::fromUtf8(u);
    git_remote_free(remote);
    return url;
}

void GitRepository::setOrigin(const QString &address)
{
    const QByteArray url = address.toUtf8();
    if (originURL()) {
        GitError::check(git_remote_set_url(raw(), "origin", url.constData()), QStringLiteral("Remote origin ändern"));
        return;
    }
    git_remote *remote = nullptr;
    GitError::check(git_remote_create(&remote, raw(), "origin", url.constData()),
                    QStringLiteral("Remote origin anlegen"));
    git_remote_free(remote);
}

bool GitRepository::hasCommits() const
{
    return git_repository_head_unborn(raw()) == 0;
}

} // namespace Ravelsund

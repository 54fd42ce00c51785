/*
 * Opens and creates repositories and answers questions about HEAD and the remote "origin". The
 * remote is kept in m_origin together with the addresses configured at that time; origin() reads
 * the configuration on each call and looks the remote up again when they differ. setOrigin() and
 * originURL() share this cache, so a change of address has to drop or replace it. open() and
 * initialize() make sure libgit2 is initialized before they use it.
 */
#include "Git/GitRepository.h"

#include "Git/Git.h"
#include "Git/GitError.h"
#include "Git/GitHandle.h"

#include <QDir>
#include <git2.h>

namespace Ravelsund {

struct GitRepository::Origin
{
    GitHandles::Remote remote;
    // The addresses configured when it was looked up.
    QByteArray url;
    QByteArray pushUrl;
};

namespace {

// The addresses of "origin" as the configuration holds them now; both empty
// when there is no such remote.
std::pair<QByteArray, QByteArray> configuredOrigin(git_repository *repo)
{
    // A snapshot gives both addresses from one state of the configuration. The strings it returns
    // belong to it, so they are copied into the pair before it is freed.
    GitHandle<git_config, git_config_free> config;
    if (git_repository_config_snapshot(config.out(), repo) != 0)
        return {};
    std::pair<QByteArray, QByteArray> addresses;
    const char *value = nullptr;
    if (git_config_get_string(&value, config.get(), "remote.origin.url") == 0 && value)
        addresses.first = value;
    if (git_config_get_string(&value, config.get(), "remote.origin.pushurl") == 0 && value)
        addresses.second = value;
    // A key that is not set is normal here, so libgit2's error message for it is cleared and
    // cannot be mistaken for a later failure.
    git_error_clear();
    return addresses;
}

} // namespace

GitRepository::GitRepository(git_repository *handle) : m_handle(handle, git_repository_free) {}
// The moves and the destructor are defaulted here because Origin is complete only in this file,
// and unique_ptr needs the full type to delete it.
GitRepository::GitRepository(GitRepository &&) noexcept = default;
GitRepository &GitRepository::operator=(GitRepository &&) noexcept = default;
GitRepository::~GitRepository() = default;

// Returns a borrowed pointer, valid until the next call that resets m_origin; callers must not
// free it.
git_remote *GitRepository::origin() const
{
    auto [url, pushUrl] = configuredOrigin(raw());
    if (m_origin && m_origin->url == url && m_origin->pushUrl == pushUrl)
        return m_origin->remote.get();
    // Dropped before the lookup, so that a failing one leaves no remote with outdated addresses
    // behind.
    m_origin.reset();
    GitHandles::Remote remote;
    GitError::check(git_remote_lookup(remote.out(), raw(), "origin"), QStringLiteral("Remote origin"));
    m_origin.reset(new Origin{std::move(remote), std::move(url), std::move(pushUrl)});
    return m_origin->remote.get();
}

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
    // Named because initial_head only borrows the text, which has to last until the repository is
    // created.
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
    // Also fails on an unborn branch, so a new repository has no head branch until its first
    // commit.
    if (git_repository_head(head.out(), raw()) != 0)
        return std::nullopt;
    if (const char *shorthand = git_reference_shorthand(head.get()))
        return QString::fromUtf8(shorthand);
    return std::nullopt;
}

std::optional<QString> GitRepository::originURL() const
{
    const auto [configuredURL, configuredPushURL] = configuredOrigin(raw());
    // A remote still cached goes on to origin(), which notices that the configuration changed and
    // drops it.
    if (configuredURL.isEmpty() && configuredPushURL.isEmpty() && !m_origin)
        return std::nullopt; // no remote of that name: no lookup needed
    git_remote *remote = nullptr;
    try {
        remote = origin();
    } catch (const GitError &) {
        return std::nullopt;
    }
    if (const char *url = git_remote_url(remote))
        return QString::fromUtf8(url);
    return std::nullopt;
}

void GitRepository::setOrigin(const QString &address)
{
    const QByteArray url = address.toUtf8();
    if (originURL()) {
        // The cached remote still carries the old address; the next origin() call loads the new
        // one.
        m_origin.reset();
        GitError::check(git_remote_set_url(raw(), "origin", url.constData()), QStringLiteral("Remote origin ändern"));
        return;
    }
    GitHandles::Remote remote;
    GitError::check(git_remote_create(remote.out(), raw(), "origin", url.constData()),
                    QStringLiteral("Remote origin anlegen"));
    // The new remote is the one to reuse.
    auto [configuredURL, configuredPushURL] = configuredOrigin(raw());
    // Stores the addresses as read back from the configuration, because origin() compares against
    // those. The next call then finds them equal and reuses this remote.
    m_origin.reset(new Origin{std::move(remote), std::move(configuredURL), std::move(configuredPushURL)});
}

bool GitRepository::hasCommits() const
{
    // An error code is negative and thus not 0, which makes the answer false.
    return git_repository_head_unborn(raw()) == 0;
}

} // namespace Ravelsund

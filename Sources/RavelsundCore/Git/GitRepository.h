#pragma once

#include <QString>
#include <memory>
#include <optional>

struct git_repository;

namespace Ravelsund {

// The handle of one Git repository on disk and the home of every synchronous
// Git operation. Copies share the one libgit2 handle, which is freed after
// the last copy is gone. Use a handle from one thread at a time.
class GitRepository
{
public:
    // Opens the repository whose working folder (or ".git" folder) is exactly
    // `folder`; parent folders are not searched.
    static GitRepository open(const QString &folder);
    // Creates a repository (and missing parent folders) whose HEAD names `branch`.
    static GitRepository initialize(const QString &folder, const QString &branch, bool bare);

    // Short name of the checked-out branch ("HEAD" when detached); none when
    // HEAD cannot be resolved, e.g. on an unborn branch.
    std::optional<QString> headBranch() const;
    // Address of the remote "origin", exactly as configured.
    std::optional<QString> originURL() const;
    void setOrigin(const QString &address);
    // Whether HEAD's branch has a commit; false when that cannot be told.
    bool hasCommits() const;

    // For code that works with libgit2 directly; owned by this handle.
    git_repository *raw() const { return m_handle.get(); }

private:
    explicit GitRepository(git_repository *handle);
    std::shared_ptr<git_repository> m_handle;
};

} // namespace Ravelsund

#pragma once

#include <git2.h>
#include <utility>

namespace Ravelsund {

// Owns one libgit2 object and frees it with `Free` when it goes out of scope.
// Pass out() to the libgit2 call that creates the object, get() to the ones
// that use it. An empty handle frees nothing (libgit2's free functions accept
// a null pointer).
template <typename T, void (*Free)(T *)> class GitHandle
{
public:
    GitHandle() = default;
    explicit GitHandle(T *owned) : m_ptr(owned) {}
    GitHandle(const GitHandle &) = delete;
    GitHandle &operator=(const GitHandle &) = delete;
    GitHandle(GitHandle &&other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    GitHandle &operator=(GitHandle &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_ptr, nullptr));
        return *this;
    }
    ~GitHandle() { Free(m_ptr); }

    // Frees what the handle holds, if anything, before out() is used again.
    T **out()
    {
        reset();
        return &m_ptr;
    }
    T *get() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    // Frees the object held and takes `owned` instead.
    void reset(T *owned = nullptr)
    {
        T *old = std::exchange(m_ptr, owned);
        Free(old);
    }
    // Gives the object up without freeing it.
    [[nodiscard]] T *release() { return std::exchange(m_ptr, nullptr); }

private:
    T *m_ptr = nullptr;
};

// The handles the repository code uses.
namespace GitHandles {
using CommitObject = GitHandle<git_commit, git_commit_free>;
using Diff = GitHandle<git_diff, git_diff_free>;
using Index = GitHandle<git_index, git_index_free>;
using Object = GitHandle<git_object, git_object_free>;
using Reference = GitHandle<git_reference, git_reference_free>;
using Remote = GitHandle<git_remote, git_remote_free>;
using Signature = GitHandle<git_signature, git_signature_free>;
using StatusList = GitHandle<git_status_list, git_status_list_free>;
using Tree = GitHandle<git_tree, git_tree_free>;
} // namespace GitHandles

} // namespace Ravelsund

#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// The one error of the Git layer: a libgit2 failure (its negative code, the
// German name of the failed step and libgit2's text) or one of the layer's
// own refusals.
class GitError : public Error
{
public:
    enum class Kind { authentication, pushRejected, forbidden, notFound, localChanges, unmergedBranch, other };

    GitError(int code, QString message, Kind kind) : Error(std::move(message)), m_code(code), m_kind(kind) {}

    int code() const { return m_code; }
    Kind kind() const { return m_kind; }

    // "libgit2 (<code>): <message>"
    QString description() const override;

    // Throws the GitError for a negative libgit2 result; must run on the
    // thread that made the call, before any other libgit2 call there.
    static void check(int code, const QString &step);

    // The kind a libgit2 result code and error text stand for.
    static Kind kindFor(int code, const QString &libgit2Text);

    friend bool operator==(const GitError &a, const GitError &b)
    {
        return a.m_code == b.m_code && a.m_kind == b.m_kind && a.message() == b.message();
    }

private:
    int m_code;
    Kind m_kind;
};

QString toString(GitError::Kind kind);

} // namespace Ravelsund

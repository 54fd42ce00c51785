#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

class GitError;

// A Git transfer that failed on the way to the server rather than at the
// server: no name or route, a refused or a closed connection, no answer in
// time, a failed secure connection. Read from libgit2's result code and text
// (whose operating-system part may be in the user's language).
struct TransportFailure
{
    enum class Kind { unreachable, refused, closed, timeout, tls };

    Kind kind;

    static std::optional<TransportFailure> of(int code, const QString &libgit2Text);
    static std::optional<TransportFailure> of(const GitError &error);

    // What happened, in German, its meaning in the first words.
    QString text() const;

    friend bool operator==(const TransportFailure &, const TransportFailure &) = default;
};

} // namespace Ravelsund

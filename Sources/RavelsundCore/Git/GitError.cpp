#include "Git/GitError.h"

#include "Git/RemoteAddress.h"

#include <git2.h>

namespace Ravelsund {

QString GitError::description() const
{
    return QStringLiteral("libgit2 (%1): %2").arg(m_code).arg(message());
}

GitError::Kind GitError::kindFor(int code, const QString &libgit2Text)
{
    switch (code) {
    case GIT_EAUTH:
        return Kind::authentication;
    case GIT_ECONFLICT:
        return Kind::localChanges;
    case GIT_ENONFASTFORWARD:
    case GIT_EUNMERGED:
        return Kind::pushRejected;
    default:
        break;
    }
    if (libgit2Text.contains(QLatin1String("status code: 403"), Qt::CaseInsensitive))
        return Kind::forbidden;
    if (libgit2Text.contains(QLatin1String("status code: 404"), Qt::CaseInsensitive))
        return Kind::notFound;
    return Kind::other;
}

void GitError::check(int code, const QString &step)
{
    if (code >= 0)
        return;
    const git_error *last = git_error_last();
    QString text =
        (last && last->message && *last->message) ? QString::fromUtf8(last->message) : QStringLiteral("unbekannt");
    // libgit2 sometimes quotes the address it talked to; a password or token
    // in it must never reach the user's screen.
    text = RemoteAddress::redactedText(text);
    throw GitError(code, step + QStringLiteral(": ") + text, kindFor(code, text));
}

QString toString(GitError::Kind kind)
{
    switch (kind) {
    case GitError::Kind::authentication:
        return QStringLiteral("authentication");
    case GitError::Kind::pushRejected:
        return QStringLiteral("pushRejected");
    case GitError::Kind::forbidden:
        return QStringLiteral("forbidden");
    case GitError::Kind::notFound:
        return QStringLiteral("notFound");
    case GitError::Kind::localChanges:
        return QStringLiteral("localChanges");
    case GitError::Kind::unmergedBranch:
        return QStringLiteral("unmergedBranch");
    case GitError::Kind::other:
        break;
    }
    return QStringLiteral("other");
}

} // namespace Ravelsund

#pragma once

#include "Foundation/FailureText.h"

#include <QString>
#include <QStringList>

namespace Ravelsund {

// Why an install of a site's packages (npm, pnpm, yarn, through corepack or
// not) failed, read from the installer's output, and what the window says
// about it: German advice, and the installer's own error line as detail
// rather than the last lines of its output, which are often a stack trace.
struct InstallFailure
{
    enum class Kind {
        unreachable,  // the registry's name is unknown (DNS)
        refused,      // the registry refused the connection
        timeout,      // the registry did not answer in time
        unauthorized, // 401: the registry wants a login
        notFound,     // 404: a package or version does not exist
        signature,    // corepack could not verify the package manager
        conflict,     // ERESOLVE: the packages' version ranges do not fit
        other,
    };

    Kind kind = Kind::other;
    int exitStatus = 1;
    // The installer's line that says what failed; empty when it said nothing.
    QString detail;

    // Reads the output lines (standard output and error, in order) of an
    // install that ended with `exitStatus`.
    static InstallFailure of(int exitStatus, const QStringList &output);

    // What happened, in German, with what to do next.
    QString text() const;
    FailureText failureText() const { return {text(), detail}; }
    QString message() const { return failureText().message(); }
};

} // namespace Ravelsund

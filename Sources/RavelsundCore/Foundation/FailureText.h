#pragma once

#include <QString>

namespace Ravelsund {

// A failure as the window says it: in German what happened and what to do
// next, then the failing program's own line as the detail (which may be
// English, and is the error itself, never the tail of a stack trace).
struct FailureText
{
    QString text;
    QString detail;

    // The text, and below it the detail with its label when there is one.
    QString message() const;

    friend bool operator==(const FailureText &, const FailureText &) = default;
};

} // namespace Ravelsund

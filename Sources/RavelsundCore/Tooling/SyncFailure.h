#pragma once

#include "Foundation/FailureText.h"

#include <QString>
#include <QStringList>

namespace Ravelsund {

// Why Astro's type generation ("astro sync") failed, read from its output,
// and what the window says about it: a German sentence of what failed and
// what to do next, with Astro's own error line as detail and the last lines
// of its output below for reading.
struct SyncFailure
{
    enum class Kind {
        offline,   // a loader of the site fetches data and found no connection
        entryData, // an entry does not match its collection's schema
        other,
    };
    // Where the sync ran: while a site opens (its schemas are missing), or
    // to refresh the schemas after the content configuration changed.
    enum class Occasion { opening, refresh };

    Kind kind = Kind::other;
    int exitStatus = 1;
    // Astro's line that says what failed; empty when it said nothing.
    QString detail;
    // The last lines of the output, for reading below the text.
    QStringList tail;

    static constexpr qsizetype tailLines = 8;

    // Reads the output lines (standard output and error, in order) of a sync
    // that ended with `exitStatus`.
    static SyncFailure of(int exitStatus, const QStringList &output);

    QString text(Occasion occasion) const;
    FailureText failureText(Occasion occasion) const { return {text(occasion), detail}; }
    // The text, "Genaue Meldung: " with the detail, then the output's last
    // lines after a blank line.
    QString message(Occasion occasion) const;
};

} // namespace Ravelsund

#pragma once

#include "Foundation/FileRevision.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace Ravelsund {

// The document a window edits, from its selection to the next one: an entry,
// an entry inside a shared data file or a whole data document. The model
// keeps one current session; loads, saves and validations started for a
// session act on that session only, so their results never land on another
// document, or on an older or newer draft of the same one.
struct EntrySession
{
    // Counts the sessions of a model: a newer selection has a higher one.
    quint64 generation = 0;
    // The entry identifier; nothing for no selection.
    std::optional<QString> id;
    // The site path of the file read and written (a data entry's data file).
    QString file;
    // The file as it was read or last written by this window.
    std::optional<FileRevision> revision;
    // The draft and body hold this document's values (its load ended).
    bool loaded = false;
    // Counts loads of this session; a reload that is overtaken by a newer
    // one drops its result.
    quint64 loads = 0;
    // Counts the changes of the draft and the body since the session began.
    quint64 edits = 0;
    // Another program changed the file while edits were pending.
    bool changedOnDisk = false;

    // The save queue: one save runs, at most one waits behind it; a request
    // while one waits joins that one.
    std::optional<QFuture<void>> runningSave;
    std::optional<QFuture<void>> queuedSave;

    // Validation: one run at a time, and at most one more asked for.
    bool validating = false;
    bool validationQueued = false;
};

} // namespace Ravelsund

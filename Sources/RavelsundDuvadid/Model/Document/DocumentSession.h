#pragma once

#include "Foundation/FileRevision.h"
#include "ProjectModel/JSONValue.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace Ravelsund {

// The document a window edits, from its selection to the next one: an entry,
// an entry inside a shared data file, a whole data document or a project
// file. The session owns the document's values (the text as loaded, the data
// and body read from it and the edited draft and body; for a project file the
// text as loaded and as edited), the revision of the file they came from and
// the document's save queue. The model keeps one current entry session and
// one project-file session and replaces them whole; loads, saves and
// validations started for a session act on that session only, so their
// results never land on another document, or on an older or newer draft of
// the same one.
class DocumentSession
{
public:
    enum class Kind { entry, dataEntry, document, projectFile };
    // loaded → edited → saving → changed on disk / deleted on disk.
    enum class State { loaded, edited, saving, changedOnDisk, deletedOnDisk };

    // The file's version a synchronisation brought in while edits were
    // pending: the next save merges the edits into the file as it is then,
    // as long as the same load is shown.
    struct Incoming
    {
        QString loadedText;
        QString loadedBody;
    };

    DocumentSession() = default;
    DocumentSession(quint64 generation, Kind kind, std::optional<QString> id, QString file)
        : generation(generation), kind(kind), id(std::move(id)), file(std::move(file))
    {
    }

    // Counts the sessions of a model: a newer selection has a higher one.
    quint64 generation = 0;
    Kind kind = Kind::entry;
    // The entry identifier or project path; nothing for no selection.
    std::optional<QString> id;
    // The site path of the file read and written (a data entry's data file).
    QString file;
    // The file as it was read or last written by this window.
    std::optional<FileRevision> revision;
    // The values hold this document's file (its load ended).
    bool loaded = false;
    // Counts loads of this session; a reload that is overtaken by a newer
    // one drops its result.
    quint64 loads = 0;
    // Counts the changes of the draft and the body since the session began.
    quint64 edits = 0;
    // Another program changed the file while edits were pending.
    bool changedOnDisk = false;
    // The file is gone (deleted or renamed by another program) while edits
    // were pending.
    bool deletedOnDisk = false;
    std::optional<Incoming> incoming;
    // The person chose to keep the edits over the version on disk (or to
    // write them anew where the file was): the next save does not ask.
    bool overwriteAccepted = false;

    // ---- The values ----
    // The whole text as loaded (also a project file's).
    QString loadedText;
    JSONValue::Object loadedData;
    QString loadedBody;
    JSONValue::Object draft;
    QString body;
    // A project file's text as edited.
    QString text;

    // The save queue: one save runs, at most one waits behind it; a request
    // while one waits joins that one.
    std::optional<QFuture<void>> runningSave;
    std::optional<QFuture<void>> queuedSave;

    // Validation: one run at a time, and at most one more asked for.
    bool validating = false;
    bool validationQueued = false;

    // The values differ from the file's as loaded.
    bool hasEdits() const
    {
        if (kind == Kind::projectFile)
            return text != loadedText;
        return draft != loadedData || body != loadedBody;
    }
    bool isSaving() const { return runningSave.has_value() || queuedSave.has_value(); }
    State state() const
    {
        if (deletedOnDisk)
            return State::deletedOnDisk;
        if (changedOnDisk)
            return State::changedOnDisk;
        if (isSaving())
            return State::saving;
        return hasEdits() ? State::edited : State::loaded;
    }
};

} // namespace Ravelsund

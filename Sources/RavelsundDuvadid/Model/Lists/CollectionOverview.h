#pragma once

#include "Model/Lists/ShadowedEntry.h"
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/Field.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace Ravelsund {

// What the application knows about one content collection, for its overview:
// where the entries live, the fields, the address pattern, the pages that
// serve it, hidden entries, and notes on what needs attention.
struct CollectionOverview
{
    // The weight of a note, lightest first.
    enum class Severity { Info, Warning, Locked };

    struct Note
    {
        QUuid id = QUuid::createUuid();
        Severity severity = Severity::Info;
        QString text;
    };

    // The page that serves the addresses of one entry folder ("" is the top).
    struct FolderPage
    {
        QString folder;
        QString url;
        QString file;
        friend bool operator==(const FolderPage &, const FolderPage &) = default;
    };

    QString name;
    CollectionSource source{CollectionSource::Loader::glob()};
    std::vector<Field> fields;
    int entryCount = 0;
    std::optional<QString> configFile;
    std::optional<QString> url;
    bool urlGuessed = false;
    QStringList routeFiles;
    std::vector<FolderPage> folderPages;
    std::vector<ShadowedEntry> shadowed;
    std::vector<Note> notes;

    // The heaviest note's weight; info without notes.
    Severity severity() const
    {
        Severity result = Severity::Info;
        for (const Note &note : notes) {
            if (note.severity > result)
                result = note.severity;
        }
        return result;
    }
};

} // namespace Ravelsund

#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>

namespace Ravelsund {

// One place that the server and the local side both changed, differently: a
// front-matter field or data location (`field`), an entry's body text, or a
// whole file that one side deleted. Absent values are missing on that side.
struct MergeConflict
{
    // The sort of place, derived from the values.
    struct Kind
    {
        enum class Case { field, body, deletedOnServer, deletedLocally };
        Case kase = Case::body;
        QString fieldName; // only for Case::field

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    QString path;
    std::optional<QString> field;
    std::optional<JSONValue> base;
    std::optional<JSONValue> server;
    std::optional<JSONValue> local;

    Kind kind() const;
    // "<path>: <field>", "<path>: auf dem Server gelöscht",
    // "<path>: lokal gelöscht" or "<path>: Text".
    QString description() const;
    // The key under which answers come back: the description.
    QString id() const { return description(); }

    friend bool operator==(const MergeConflict &, const MergeConflict &) = default;
};

} // namespace Ravelsund

#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>

namespace Ravelsund {

// One problem that validation found in an entry's data.
struct ValidationIssue
{
    QString path;                    // "/"-separated steps into the data; empty for the top level
    QString keyword;                 // the schema keyword that failed ("required", "maxLength", …)
    std::optional<QString> message;  // the script's own wording
    std::optional<JSONValue> params; // details such as "limit" or "missingProperty"

    static ValidationIssue fromJSON(const JSONValue &json);

    // The top-level field the issue belongs to: the missing property of a
    // top-level "required", else the first step of the path.
    std::optional<QString> field() const;
    // "<path or /> <keyword>: <message>"
    QString description() const;
    // The German text shown under the field.
    QString plainMessage() const;
    // plainMessage() behind the place of the offending value, as the check
    // before publishing lists it: "tags › Nr. 3: Höchstens 20 Zeichen",
    // "title: Pflichtfeld"; the plain message alone at the top level.
    QString locatedMessage() const;

    friend bool operator==(const ValidationIssue &, const ValidationIssue &) = default;
};

} // namespace Ravelsund

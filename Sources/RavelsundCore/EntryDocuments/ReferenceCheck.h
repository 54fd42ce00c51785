#pragma once

#include "ProjectModel/Field.h"
#include "ProjectModel/JSONValue.h"

#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace Ravelsund::ReferenceCheck {

// A reference in an entry's data that names an entry its collection lacks.
struct Finding
{
    // "/field", then one "/" step per level (list index, sub-field, key)
    QString path;
    QString id;
    QString collection;

    // The top-level field holding the reference; none for a path of slashes only.
    std::optional<QString> field() const;
    // "Eintrag „<id>“ gibt es in <collection> nicht"
    QString message() const;

    friend bool operator==(const Finding &, const Finding &) = default;
};

// The references of `data` (by the schema's `fields`) whose identifier is not
// among the known `ids` of the collection `targets` names for the field. A
// field without a target or a collection without known ids is not checked.
std::vector<Finding> findings(const std::vector<Field> &fields, const std::map<QString, JSONValue> &data,
                              const std::map<QString, QString> &targets, const std::map<QString, QSet<QString>> &ids);

// The entry identifier a reference value names: a non-empty string, or an
// object's "id" (also an empty one), else its "slug"; none otherwise.
std::optional<QString> id(const JSONValue &value);

} // namespace Ravelsund::ReferenceCheck

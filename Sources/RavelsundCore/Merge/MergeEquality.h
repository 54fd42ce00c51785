#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>

namespace Ravelsund::MergeEquality {

// The equality of every merge: JSON values compared structurally, numbers as
// doubles, and texts (string values and entry bodies) under Unicode canonical
// equivalence, so "é" written precomposed or as "e" plus a combining accent
// is one value. A missing value equals only a missing value.
bool sameText(const QString &a, const QString &b);
bool same(const JSONValue &a, const JSONValue &b);
bool same(const std::optional<JSONValue> &a, const std::optional<JSONValue> &b);

} // namespace Ravelsund::MergeEquality

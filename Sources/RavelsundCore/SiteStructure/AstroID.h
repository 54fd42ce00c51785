#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>
#include <map>

namespace Ravelsund {

// The identifiers Astro's glob loader gives to the entries of a file-based
// collection, computed from the entry file's path without running Astro.
namespace AstroID {

// The identifier of the entry at path (relative to the collection's base
// folder). A non-empty text under "slug" in the data wins unchanged;
// otherwise the path without its extension, each segment slugified, and a
// trailing "/index" dropped.
QString glob(const QString &path, const std::map<QString, JSONValue> &data = {});

// Slug of one path segment: lower-cased; spaces become "-"; letters, decimal
// digits, marks, "-" and "_" stay; everything else is dropped. Runs of "-"
// are kept and nothing is trimmed.
QString slugify(const QString &segment);

} // namespace AstroID

} // namespace Ravelsund

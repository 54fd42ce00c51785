#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Ravelsund::WriteLeftovers {

// Whether the file at path is what an atomic write interrupted between its
// two steps leaves behind: the new text under the temporary name
// "<file>.XXXXXX" (a dot and six letters) beside the regular file "<file>"
// it was to replace.
bool isLeftover(const QString &path);

// Removes the leftovers below folder (not inside node_modules or .git, and
// following no link to a folder) that kept (given the path relative to
// folder) does not hold on to; answers their relative paths.
QStringList removeIn(const QString &folder, const std::function<bool(const QString &relative)> &kept = {});

} // namespace Ravelsund::WriteLeftovers

#pragma once

#include <QString>

namespace Ravelsund::EntryFolderPath {

// The folder under which an entry is grouped in the entry list: the entry's
// folders inside its collection, without the entry's own folder when the
// entry is an "index" file. Pieces are joined by "/"; empty at the top level.
QString folder(const QString &pathInCollection, const QString &relativePath);

// The last piece of the path without its extension.
QString baseName(const QString &path);

} // namespace Ravelsund::EntryFolderPath

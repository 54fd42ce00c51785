#pragma once

#include <QString>
#include <QStringList>

namespace Ravelsund::PathText {

// Path arithmetic on plain texts with "/" as the only separator. Splitting a
// path drops empty pieces, so leading, trailing and doubled slashes make none.

QStringList pieces(const QString &path);

// The last piece, or the empty text when there is none ("a/b/" gives "b").
QString lastComponent(const QString &path);

// The extension of the last piece without its dot; empty for a hidden name
// such as ".gitignore", for "notes." and for a name without a dot.
QString pathExtension(const QString &path);

// The path without the extension of its last piece and its dot; unchanged
// when there is no extension or the path ends with "/".
QString deletingPathExtension(const QString &path);

} // namespace Ravelsund::PathText

#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace Ravelsund::PublicFiles {

// The site path ("public/…") of the file a site serves under a root-relative
// link: query and fragment cut, the site's base path (empty, or "/blog")
// removed, percent escapes decoded (kept as written when malformed). None for
// relative links, links to other hosts, paths without an extension or with
// one of `excluded` (lower-case, without the dot), and paths holding "/../".
std::optional<QString> sitePath(const QString &link, const QString &base, const QSet<QString> &excluded);

} // namespace Ravelsund::PublicFiles

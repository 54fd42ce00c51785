#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace Ravelsund::SiteFiles {

// Whether a site-relative path stays inside the site by its text: not empty,
// not absolute, and no ".." component.
bool isConfinedRelative(QStringView path);

// The absolute path of siteRoot joined with relative, when whatever exists
// there (links resolved) lies inside the site folder; nothing when the text
// climbs out, the item does not exist, or a link leads outside the site.
std::optional<QString> resolveInside(const QString &siteRoot, const QString &relative);

// The whole file as UTF-8 text; nothing when it cannot be read or is not
// valid UTF-8.
std::optional<QString> readUtf8(const QString &absolutePath);

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8 (a
// sequence cut off at the end included).
std::optional<QString> decodeUtf8(const QByteArray &bytes);

// siteRoot joined with relative, read as UTF-8, only when it resolves inside
// the site folder.
std::optional<QString> readInside(const QString &siteRoot, const QString &relative);

// Visits every file below folder (a folder inside siteRoot), names in
// ascending code-point order, a folder's files and subfolders in one sorted
// sequence. Links are followed only when they lead inside the site, and a
// folder is never entered twice (no cycles). visit receives the file's path
// relative to folder ("/" between components) and its absolute path. Returns
// false when the folder cannot be listed.
bool walkFiles(const QString &siteRoot, const QString &folder,
               const std::function<void(const QString &relative, const QString &absolute)> &visit);

} // namespace Ravelsund::SiteFiles

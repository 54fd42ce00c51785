#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

class QByteArray;

namespace Ravelsund::SiteFiles {

// The one rule for ".." in a path that comes from a site: a component that
// is exactly ".." climbs; "a..b" or "..." is an ordinary name.
bool hasParentComponent(QStringView path);

// Whether a site-relative path stays inside the site by its text: not empty,
// not absolute, and no ".." component.
bool isConfinedRelative(QStringView path);

// The one test whether a canonical path is the canonical root or lies below
// it. Both must be canonical (QFileInfo::canonicalFilePath); an empty text on
// either side is never inside.
bool isInside(const QString &canonicalRoot, const QString &canonicalPath);

// Where writing `relative` in the site would put the bytes: the absolute path
// of the file, its parent folder canonical. The path must be confined by its
// text; the nearest existing folder above the file, links resolved, must lie
// inside the site; when the file is a link, the file it leads to must lie
// inside the site as well (a write follows the link). Missing folders are not
// created. Throws FileError with a German text that names the path.
QString writeTarget(const QString &siteRoot, const QString &relative);

// Writes the bytes to `relative` in the site through writeTarget(): missing
// folders are created, the file is replaced atomically (QSaveFile), so a
// failed write leaves the old file as it was. Answers the absolute path
// written. Throws FileError with a German text that names the path and the
// reason.
QString writeInside(const QString &siteRoot, const QString &relative, const QByteArray &bytes);

// Creates `relative` in the site through writeTarget() with the bytes, only
// when nothing is there yet: the file is opened as new (never replacing one
// that appeared meanwhile), and removed again when the bytes cannot be
// written whole. False when something already exists at the path; throws
// FileError for other failures.
bool createInside(const QString &siteRoot, const QString &relative, const QByteArray &bytes);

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

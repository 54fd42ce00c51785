#pragma once

#include "ProjectModel/JSONValue.h"
#include "SiteStructure/LinkFinding.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace Ravelsund {

// Links from an entry to files beside it ("./cover.jpg", "../files/a.pdf"):
// naming, resolving to site paths ("src/content/blog/a.png", relative to the
// site folder, no leading "/") and reporting the ones that lead nowhere.
// Pure: whether a file exists and what a folder holds come from callbacks.
namespace RelativeFiles {

// The file path a link names: without query and fragment, percent-decoded
// (kept as written when an escape is malformed). Nothing for site-absolute
// links, anchors, links with a scheme, and paths whose last component has
// no extension of 1 to 5 ASCII letters or digits.
std::optional<QString> relativePath(const QString &link);

// The site path that path leads to from the file at fromPath; nothing when it
// climbs above the site folder.
std::optional<QString> resolve(const QString &path, const QString &fromPath);

// Site path -> whether a file is there.
using Exists = std::function<bool(const QString &sitePath)>;
// Site path of a folder ("" for the site folder) -> the names it holds.
using Siblings = std::function<QStringList(const QString &folderPath)>;

// Missing relative files: strings in the data that start with "./" or "../"
// (in key order, with their JSON pointer), then every file link of the body
// (with its line). Each finding suggests the file probably meant: a sibling
// that differs only in letter case, else the one sibling within a small
// edit distance.
std::vector<LinkFinding> findings(const JSONValue &data, const QString &body, const QString &entryPath,
                                  const Exists &exists, const Siblings &siblings);

} // namespace RelativeFiles

} // namespace Ravelsund

#pragma once

#include <QString>
#include <map>

namespace Ravelsund::ComponentLibrary {

// Package name to version text from the site's "package.json": its
// peerDependencies, devDependencies and dependencies, later ones winning;
// a version that is not a text counts as "*". Empty when the file is
// missing or not a JSON object.
std::map<QString, QString> packageVersions(const QString &siteRoot);

} // namespace Ravelsund::ComponentLibrary

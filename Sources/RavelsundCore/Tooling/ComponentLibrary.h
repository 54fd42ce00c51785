#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

namespace Ravelsund::ComponentLibrary {

// "ravelsund-library.json": the manifest directly in the library folder.
QString manifestName();

// The names of packageVersions.
QSet<QString> packages(const QString &siteRoot);

// The manifest's "packages" map. Empty when the manifest is missing, not
// JSON, or its "packages" is not an object of texts.
std::map<QString, QString> recordedVersions(const QString &library);

// Notes the packages in the manifest, taken from the site: the site's
// version when it declares one, else the one already noted, else "*".
// Other noted packages stay; other top-level keys are dropped. The library
// folder is created when missing and the manifest replaced atomically (also
// when nothing changed). Throws FileError; the old manifest then stays.
void record(const QStringList &packageNames, const QString &siteRoot, const QString &library);

// The manifest's text for the map: sorted keys, two-space indent, " : ",
// "/" written "\/", n + 4 lines, no final line break.
QByteArray manifestText(const std::map<QString, QString> &packages);

// One npm install argument per name, in order: the name, and "@" with the
// noted version when that is a version range ("^19.1.0", ">=1 <2", "1.x");
// "*", an empty text, "file:", "workspace:", tags and addresses give the
// bare name, so npm only ever fetches registry packages.
QStringList installSpecs(const QStringList &names, const QString &library);

// Whether the text is an npm version range (comparators, hyphen ranges,
// "||" alternatives, x-ranges), as opposed to a tag, a path or an address.
bool isVersionRange(const QString &text);

// Package name to version text from the site's "package.json": its
// peerDependencies, devDependencies and dependencies, later ones winning;
// a version that is not a text counts as "*". Empty when the file is
// missing or not a JSON object.
std::map<QString, QString> packageVersions(const QString &siteRoot);

} // namespace Ravelsund::ComponentLibrary

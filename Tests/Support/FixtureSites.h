#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Ravelsund::Testing {

// The folder of a fixture site under Tests/Fixtures/Sites.
QString fixtureSitePath(const QString &name);

// Copies a fixture site into target (which must exist), leaving out its
// node_modules and generated ".astro" folder; with linkNodeModules the copy
// gets a symbolic link to the fixture's installed node_modules instead.
// Returns false, with a reason, when something cannot be copied.
bool copyFixtureSite(const QString &name, const QString &target, bool linkNodeModules, QString *reason = nullptr);

// Runs a site copy's own Astro (node_modules/.bin/astro) with arguments,
// without telemetry and colours; none when it succeeded, else its output.
std::optional<QString> runSiteAstro(const QString &site, const QStringList &arguments);

// Adds to a copy of the blog fixture a collection "termine" whose loader
// fetches its entries from `address`, as sites do that keep data on a
// server; false when the content configuration cannot be changed.
bool addFetchingCollection(const QString &site, const QString &address);

// Makes an entry file that can no longer be read as text (its front matter
// is not UTF-8), so a save of the open entry fails. A file that is gone is a
// question of its own, and an unreadable mode does not stop root.
bool breakEntryFile(const QString &path);

} // namespace Ravelsund::Testing

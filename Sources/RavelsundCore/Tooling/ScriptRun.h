#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace Ravelsund::ScriptRun {

// One script of package.json that running a named script runs.
struct Step
{
    QString name;    // "prebuild", "build", "postbuild"
    QString command; // its text in package.json
    friend bool operator==(const Step &, const Step &) = default;
};

// A setting of .npmrc that changes how the scripts run.
struct Setting
{
    QString key;
    QString value;
    friend bool operator==(const Setting &, const Setting &) = default;
};

// The settings of a site's .npmrc text that change how its scripts run,
// in the file's order: the Node options and shell of scripts
// ("node-options", "script-shell", "shell"), whether scripts and their pre
// and post scripts run ("ignore-scripts", "enable-pre-post-scripts"), the
// Node that runs them ("scripts-prepend-node-path", "use-node-version",
// "node-version"), further configuration files ("userconfig",
// "globalconfig") and the workspace packages whose scripts run instead of
// the site's own ("workspace", "workspaces", "include-workspace-root").
// Nothing else (tokens among it) is read out. Keys and values are read as
// npm's own reader reads them (quotes, a trailing "[]", comments, sections,
// "${NAME}" and "${NAME?}" replaced from the environment in keys and
// values), so that a key counts exactly when npm honours it.
std::vector<Setting> settings(const QByteArray &npmrc,
                              const std::function<std::optional<QString>(const QString &name)> &environment);
// The same with the environment of this process, which npm inherits.
std::vector<Setting> settings(const QByteArray &npmrc);

// The settings of a site's Yarn files that make another program run in
// Yarn's place: "yarn-path" (or "yarnPath") of .yarnrc, which Yarn 1 reads,
// and "yarnPath" of .yarnrc.yml, which every Yarn reads; as Yarn reads them.
std::vector<Setting> yarnSettings(const QByteArray &yarnrc, const QByteArray &yarnrcYml);

// The scripts that running the script `name` runs, in order, read from a
// package.json text: "pre" + name, name, "post" + name when prePost is on
// (npm and Yarn 1 run them; pnpm and Yarn 2+ do not, nor does npm with
// "ignore-scripts"), else name alone. Empty when package.json cannot be
// read or has no such script.
std::vector<Step> steps(const QByteArray &packageJson, const QString &name, bool prePost);

// Whether npm runs the pre and post scripts of `npm run` under these
// settings: not with "ignore-scripts" set true.
bool npmRunsPrePost(const std::vector<Setting> &settings);

} // namespace Ravelsund::ScriptRun

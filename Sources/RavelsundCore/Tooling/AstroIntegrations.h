#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Ravelsund::AstroIntegrations {

// One integration the application proposes: the short name "astro add"
// takes and a German one-line description.
struct Suggestion
{
    QString name;
    QString summary;

    friend bool operator==(const Suggestion &, const Suggestion &) = default;
};

// Whether an integration is in a site.
struct Presence
{
    enum class Kind {
        InstalledOnly, // declared in package.json, not quoted in the Astro configuration
        Configured,    // declared and quoted in the configuration
        Missing,       // no package that could provide it is declared
    };
    Kind kind = Kind::Missing;
    // The npm package found (empty for Missing).
    QString package;

    static Presence installedOnly(QString package) { return {Kind::InstalledOnly, std::move(package)}; }
    static Presence configured(QString package) { return {Kind::Configured, std::move(package)}; }
    static Presence missing() { return {}; }

    friend bool operator==(const Presence &, const Presence &) = default;
};

// The twelve suggestions, in menu order.
const std::vector<Suggestion> &suggestions();

// The package names in typed text (separated by blanks, commas and line
// breaks), each once in order of first appearance; nothing when the text
// holds no name or any piece is not a valid package name.
std::optional<QStringList> names(const QString &text);

// The npm package-name rule: optional "@scope/", a lower-case name, an
// optional "@version-or-range"; at most 214 characters.
bool isPackageName(const QString &name);

// The command line that adds the integrations, each name single-quoted for
// the shell. Nothing when the list is empty or any name fails the
// package-name rule, so no caller can put anything else into the line.
std::optional<QString> command(const QStringList &names);

// The existing files of the site, relative to it, that the add command may
// change: the Astro configuration, package.json, package-lock.json,
// tsconfig.json.
QStringList touchedFiles(const QString &siteRoot);

// The npm packages that can provide an integration, in order of preference.
QStringList candidates(const QString &name);

// The presence of one integration given the declared packages and the text
// of the Astro configuration.
Presence presence(const QString &name, const std::set<QString> &packages, const QString &configText);

// The presence of each (distinct) name in the site, reading package.json and
// the configuration files once.
std::map<QString, Presence> presence(const QStringList &names, const QString &siteRoot);

} // namespace Ravelsund::AstroIntegrations

#pragma once

#include <QString>
#include <optional>

namespace Ravelsund::AstroRequirements {

// The Node versions Astro 5 runs on.
inline constexpr char16_t astro5Node[] = u"^18.20.8 || ^20.3.0 || >=22.0.0";

// What the installed "node_modules/astro/package.json" says.
struct Installed
{
    std::optional<QString> version;
    // Its "engines" "node" range.
    std::optional<QString> nodeRange;

    friend bool operator==(const Installed &, const Installed &) = default;
};

// The version spec of "astro" that the site's package.json declares.
std::optional<QString> declaredAstro(const QString &siteRoot);

// The installed Astro; nothing when its package.json is missing, unreadable,
// not JSON or not an object.
std::optional<Installed> installed(const QString &siteRoot);

// The file that starts the installed Astro's command line: the "bin" entry
// "astro" (or the one text "bin") of node_modules/astro/package.json, read
// through the links pnpm puts there, as a canonical absolute path. Every
// manager's layout has it, unlike ".bin/astro", which is a link to it for npm
// and Yarn and a shell script for pnpm. None when Astro is not installed or
// the entry names no file inside the package.
std::optional<QString> launcher(const QString &siteRoot);

// The Astro version the site's lockfile resolved (package-lock.json,
// npm-shrinkwrap.json, pnpm-lock.yaml or yarn.lock), for a site whose
// node_modules is missing; none without a lockfile or an entry for Astro.
std::optional<QString> lockedAstro(const QString &siteRoot);

// The number of entries of ".astro/collections" whose names end with
// ".schema.json"; 0 when the folder is missing or unreadable.
int schemaCount(const QString &siteRoot);

} // namespace Ravelsund::AstroRequirements

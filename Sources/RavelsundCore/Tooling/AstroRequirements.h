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

// The number of entries of ".astro/collections" whose names end with
// ".schema.json"; 0 when the folder is missing or unreadable.
int schemaCount(const QString &siteRoot);

} // namespace Ravelsund::AstroRequirements

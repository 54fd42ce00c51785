#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// Facts about a folder that is to be opened as a site or uploaded; gathered
// in one read-only pass.
struct SiteFolderCheck
{
    bool isAstro = false;
    int schemaCount = 0;
    bool hasDependencies = false;
    bool gitignoreHidesSchemas = false;
    bool isGitRepository = false;
    bool hasCommits = false;
    std::optional<QString> originURL;
    bool hasProjectConfig = false;
    bool hasContentConfig = false;

    // An Astro project with schemas, or without a content configuration.
    bool canOpen() const { return isAstro && (schemaCount > 0 || !hasContentConfig); }

    // Never fails: what cannot be read counts as absent.
    static SiteFolderCheck run(const QString &folder);

    friend bool operator==(const SiteFolderCheck &, const SiteFolderCheck &) = default;
};

} // namespace Ravelsund

#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// What a folder holds, as far as opening it as a site depends on it.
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

    // An Astro project that has schemas, or needs none because it has no
    // content configuration.
    bool canOpen() const;

    // Looks at the folder; reads only and never fails.
    static SiteFolderCheck run(const QString &folder);

    friend bool operator==(const SiteFolderCheck &, const SiteFolderCheck &) = default;
};

} // namespace Ravelsund

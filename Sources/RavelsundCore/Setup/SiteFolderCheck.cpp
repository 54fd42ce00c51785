/*
 * Gathers the facts about a folder that decide whether it can be opened as a site and what an
 * upload still has to do. The Git facts are read inside a try block, so a repository that fails to
 * open leaves the other results intact. canOpen() then works on the stored fields alone and does
 * not go back to the disk.
 */
#include "Setup/SiteFolderCheck.h"

#include "Tooling/ComponentLibrary.h"
#include "Foundation/Error.h"
#include "Foundation/SiteFiles.h"
#include "Git/GitRepository.h"
#include "ProjectModel/ContentConfig.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/SchemaGitignore.h"

#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

namespace {

// Anything of that name, file or folder; a link counts when it leads somewhere.
bool exists(const QDir &folder, const char *name)
{
    return QFileInfo::exists(folder.filePath(QString::fromLatin1(name)));
}

} // namespace

bool SiteFolderCheck::canOpen() const
{
    if (!isAstro)
        return false;
    if (schemaCount > 0)
        return true;
    return !hasContentConfig;
}

SiteFolderCheck SiteFolderCheck::run(const QString &folder)
{
    const QDir dir(folder);
    SiteFolderCheck check;

    for (const char *name :
         {"astro.config.mjs", "astro.config.ts", "astro.config.js", "astro.config.mts", "astro.config.cjs"}) {
        if (exists(dir, name)) {
            check.isAstro = true;
            break;
        }
    }
    // The package lookup runs only when none of the five configuration files was found. Their
    // order does not matter here, as one hit is enough.
    if (!check.isAstro)
        check.isAstro = ComponentLibrary::packageVersions(folder).count(QStringLiteral("astro")) > 0;

    const QString gitignore = SiteFiles::readUtf8(dir.filePath(QStringLiteral(".gitignore"))).value_or(QString());

    if (exists(dir, ".git")) {
        try {
            const GitRepository repository = GitRepository::open(folder);
            check.isGitRepository = true;
            check.hasCommits = repository.hasCommits();
            check.originURL = repository.originURL();
        } catch (const Error &) {
            // A ".git" that does not open counts as no repository.
            check.isGitRepository = false;
            // If hasCommits() or originURL() throws, isGitRepository has already been set, so all
            // three fields go back to their defaults together.
            check.hasCommits = false;
            check.originURL.reset();
        }
    }

    check.schemaCount = AstroRequirements::schemaCount(folder);
    check.hasDependencies = exists(dir, "node_modules");
    // The text that keepSchemas() returns is dropped here; only its presence counts.
    check.gitignoreHidesSchemas = SchemaGitignore::keepSchemas(gitignore).has_value();
    check.hasProjectConfig = exists(dir, ".ravelsund.json");
    check.hasContentConfig = ContentConfig::file(folder).has_value();
    return check;
}

} // namespace Ravelsund

/*
 * Collects independent facts about one folder by probing names in it and asking the component,
 * Git, schema and content configuration code. Each fact keeps its default value unless its probe
 * finds something, and nothing is written.
 */
#include "ProjectModel/SiteFolderCheck.h"

#include "Components/ComponentLibrary.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"
#include "ProjectModel/ContentConfig.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/SchemaGitignore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Ravelsund {

namespace {

bool exists(const QString &folder, const QString &name)
{
    // QFileInfo::exists follows links and answers false for one whose target is gone; the second
    // test lets such a link count as present.
    return QFileInfo::exists(folder + QLatin1Char('/') + name) ||
           QFileInfo(folder + QLatin1Char('/') + name).isSymLink();
}

QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(file.readAll());
    // One invalid byte discards the whole text, so callers see the same empty result as for a file
    // that cannot be opened.
    return decoder.hasError() ? QString() : text;
}

} // namespace

SiteFolderCheck SiteFolderCheck::run(const QString &folder)
{
    SiteFolderCheck check;
    for (const char *name :
         {"astro.config.mjs", "astro.config.ts", "astro.config.js", "astro.config.mts", "astro.config.cjs"}) {
        if (exists(folder, QLatin1String(name))) {
            check.isAstro = true;
            break;
        }
    }
    // The package versions are consulted only when none of the configuration names was found, as a
    // project can do without such a file.
    if (!check.isAstro)
        check.isAstro = ComponentLibrary::packageVersions(folder).count(QStringLiteral("astro")) > 0;

    const QString gitignore = readUtf8(folder + QStringLiteral("/.gitignore"));

    // Asked first so that a folder without its own ".git" is never opened as a repository.
    if (exists(folder, QStringLiteral(".git"))) {
        try {
            const GitRepository repo = GitRepository::open(folder);
            check.isGitRepository = true;
            check.hasCommits = repo.hasCommits();
            check.originURL = repo.originURL();
        } catch (const GitError &) {
            // a damaged repository counts as none
        }
    }
    check.schemaCount = AstroRequirements::schemaCount(folder);
    check.hasDependencies = exists(folder, QStringLiteral("node_modules"));
    check.gitignoreHidesSchemas = SchemaGitignore::keepSchemas(gitignore).has_value();
    check.hasProjectConfig = exists(folder, QStringLiteral(".ravelsund.json"));
    check.hasContentConfig = ContentConfig::file(folder).has_value();
    return check;
}

} // namespace Ravelsund

/*
 * Connects a site folder to a remote and pushes it, in an order where each step relies on the one
 * before. plan() turns the folder check into a list of steps, and run() carries them out: it
 * refuses a foreign origin, edits ".gitignore", opens or creates the repository, commits, sets the
 * origin and pushes. The ignore rules have to be on disk before the commit, because the commit
 * takes in the whole folder. Running it again after a failed push is possible, since an origin
 * equal to the requested one is accepted and finished steps drop out of the new plan.
 */
#include "Setup/SiteUpload.h"

#include "Foundation/SiteFiles.h"
#include "Git/GitCredentialProvider.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"
#include "Git/RemoteAddress.h"
#include "Setup/SiteFolderCheck.h"
#include "Tooling/SchemaGitignore.h"

#include <QFile>

namespace Ravelsund::SiteUpload {

namespace {

struct Rule
{
    QStringList equivalents; // lines (trimmed) that already cover it
    QStringList lines;       // what is appended when none is there
};

} // namespace

// The base class is initialised before m_address, so the message is built from the address before
// it is moved away. The message shows the redacted form, while address() returns the full one.
UploadError::UploadError(QString address)
    : Error(QStringLiteral("Der Ordner ist schon mit %1 verbunden.").arg(RemoteAddress::redacted(address))),
      m_address(std::move(address))
{}

std::optional<QString> withPrivateRules(const QString &text)
{
    // The lines appended for a rule include one of its own equivalents, so a second call on the
    // result returns nothing. ".env*" covers both of the last two rules. "!.env.example" has to
    // follow ".env.*", because in Git the last matching pattern decides.
    static const std::vector<Rule> rules{
        {{"node_modules", "node_modules/", "/node_modules", "/node_modules/"}, {"node_modules/"}},
        {{"dist", "dist/", "/dist", "/dist/"}, {"dist/"}},
        {{".env", "/.env", ".env*", "/.env*"}, {".env"}},
        {{".env.*", "/.env.*", ".env*", "/.env*"}, {".env.*", "!.env.example"}},
    };
    QStringList present;
    // Trimming also removes the carriage return of CR LF files, which would otherwise make every
    // comparison fail.
    for (const QString &line : text.split(QLatin1Char('\n')))
        present << line.trimmed();
    QStringList missing;
    for (const Rule &rule : rules) {
        const bool covered = std::any_of(rule.equivalents.begin(), rule.equivalents.end(),
                                         [&](const QString &e) { return present.contains(e); });
        if (!covered)
            missing << rule.lines;
    }
    if (missing.isEmpty())
        return std::nullopt;
    QString result = text;
    // An unfinished last line is closed first, or the new text would be glued to it; then a blank
    // line separates the block. "dist" becomes "dist", an empty line and the block, while an empty
    // text gets the block alone.
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
        result += QLatin1Char('\n');
    if (!result.isEmpty())
        result += QLatin1Char('\n');
    result += QStringLiteral("# Abhängigkeiten, Build-Ergebnis und Zugangsdaten nicht ins Repository\n");
    result += missing.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return result;
}

Plan plan(const QString &folder)
{
    const SiteFolderCheck check = SiteFolderCheck::run(folder);
    Plan plan;
    plan.fixGitignore = check.gitignoreHidesSchemas;
    plan.initRepository = !check.isGitRepository;
    // A new repository has no commits, so it always needs one. With commits present this starts as
    // false, and that value survives when reading the changes throws.
    bool needsCommit = !check.hasCommits;
    if (check.isGitRepository && check.hasCommits) {
        try {
            needsCommit = !GitRepository::open(folder).changes().empty();
        } catch (const GitError &) {
            // a repository that cannot be read gets nothing committed
        }
    }
    // Correcting ".gitignore" changes a file, so it forces a commit even when the folder had no
    // changes before.
    plan.commit = needsCommit || plan.fixGitignore;
    plan.existingOrigin = check.originURL;
    return plan;
}

QStringList run(const QString &folder, const QString &origin, const std::optional<GitCredentials> &credentials,
                const QString &name, const QString &email)
{
    FixedGitCredentials provider(credentials);
    return run(folder, origin, provider, name, email);
}

QStringList run(const QString &folder, const QString &origin, GitCredentialProvider &provider, const QString &name,
                const QString &email)
{
    const Plan steps = plan(folder);
    // This check comes before the first write, so a folder connected elsewhere is left untouched.
    // The addresses are compared as exact texts.
    if (steps.existingOrigin && *steps.existingOrigin != origin)
        throw UploadError(*steps.existingOrigin);

    QStringList report;
    const QString gitignorePath = folder + QStringLiteral("/.gitignore");
    if (steps.fixGitignore) {
        if (const std::optional<QString> text = SiteFiles::readInside(folder, QStringLiteral(".gitignore"))) {
            if (const std::optional<QString> kept = SchemaGitignore::keepSchemas(*text)) {
                SiteFiles::writeInside(folder, QStringLiteral(".gitignore"), kept->toUtf8());
                report << QStringLiteral(".gitignore angepasst: Schemas kommen mit ins Repository");
            }
        }
    }
    // Whatever gets committed here is published: dependencies, build output
    // and secrets stay out of it.
    if (steps.commit) {
        // A file that is no UTF-8 is read and written back byte for byte; a
        // missing file is written as UTF-8.
        std::optional<QString> utf8 = SiteFiles::readUtf8(gitignorePath);
        // The file is read again because the schema correction above may just have rewritten it.
        // From here on utf8 also selects the encoding for writing: it stays empty only for the
        // Latin-1 case, where each byte maps to one character and back. The umlaut in the appended
        // heading exists in Latin-1 too.
        QString text;
        if (utf8)
            text = *utf8;
        else if (QFile file(gitignorePath); file.open(QIODevice::ReadOnly))
            text = QString::fromLatin1(file.readAll());
        else
            utf8 = QString();
        if (const std::optional<QString> extended = withPrivateRules(text)) {
            SiteFiles::writeInside(folder, QStringLiteral(".gitignore"), utf8 ? extended->toUtf8() : extended->toLatin1());
            report << QStringLiteral(".gitignore ergänzt: node_modules/, dist/ und .env-Dateien bleiben draußen");
        }
    }

    GitRepository repo = steps.initRepository ? GitRepository::initialize(folder, QStringLiteral("main"), false)
                                              : GitRepository::open(folder);
    if (steps.initRepository)
        report << QStringLiteral("Git angelegt");
    if (steps.commit) {
        repo.commitAll(commitMessage, name, email);
        report << QStringLiteral("Alle Dateien committet");
    }
    if (!steps.existingOrigin)
        repo.setOrigin(origin);
    // The push needs the origin set just above. The upstream follows only after a successful push,
    // and is skipped when no branch is checked out.
    repo.push(provider);
    if (const std::optional<QString> branch = repo.checkedOutBranch())
        repo.setUpstream(*branch);
    report << QStringLiteral("Hochgeladen nach ") + RemoteAddress::redacted(origin);
    return report;
}

} // namespace Ravelsund::SiteUpload

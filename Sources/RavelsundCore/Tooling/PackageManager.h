#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace Ravelsund {

// The package manager a site installs and runs its scripts with: the one its
// lockfile names ("pnpm-lock.yaml", "yarn.lock", "package-lock.json" or
// "npm-shrinkwrap.json"), else the one "packageManager" in its package.json
// names, else npm. Another manager than the site's would refuse the site's
// peer ranges or write a second lockfile beside its own.
struct PackageManager
{
    enum class Kind { npm, pnpm, yarn };

    Kind kind = Kind::npm;
    // The site's lockfile of this manager (site-relative); none without one.
    std::optional<QString> lockfile;
    // The version "packageManager" pins for this manager ("9.15.4"), if any.
    std::optional<QString> pinned;
    // Yarn 2 or later, whose options differ from Yarn 1's.
    bool modernYarn = false;

    friend bool operator==(const PackageManager &, const PackageManager &) = default;

    static PackageManager of(const QString &siteRoot);

    // "npm", "pnpm" or "yarn".
    QString name() const;
    // The manager's arguments that install the site's dependencies: exactly
    // as its lockfile says when there is one ("ci", "install
    // --frozen-lockfile", "install --immutable"), else "install".
    QString installArguments() const;
    // The arguments that add packages to the site's dependencies, before
    // their names: "install --" for npm, "add" for pnpm and yarn (names of
    // packages never begin with a dash, so they need no "--").
    QString addArguments() const;
    // The arguments that run a script of package.json ("run build").
    QString runArguments(const QString &script) const;

    // The program that runs the manager on this computer, asked in the
    // login shell in folder: the manager itself, else "corepack <manager>"
    // (corepack takes the version "packageManager" pins); none when
    // neither is there. npm is always itself: it comes with Node.
    QCoro::Task<std::optional<QString>> program(QString folder, std::stop_token stop = {}) const;
    // program() followed by the install arguments; none as above.
    QCoro::Task<std::optional<QString>> installCommand(QString folder, std::stop_token stop = {}) const;

    // The text when program() finds none: what is missing and the command
    // to run in a terminal.
    QString unavailableText() const;
    // The command a person runs to get the manager.
    QString setupCommand() const;
    // What an install of the site with this manager that ended with status
    // and output (the lines in order) means, in German, with the next step:
    // the reading of the output (InstallFailure) and what this manager adds
    // to it, such as installing pnpm itself where corepack could not fetch it.
    QString installFailureText(int status, const QStringList &output) const;

    // Every lockfile name any manager writes.
    static QStringList lockfileNames();
    // The lockfiles in the site folder (names).
    static QStringList lockfilesIn(const QString &siteRoot);
    // Removes the lockfiles that were not there before (before: lockfilesIn
    // from then) and that are not this manager's own: a manager never leaves
    // a second lockfile beside the site's. Returns the removed names.
    QStringList removeStrayLockfiles(const QString &siteRoot, const QStringList &before) const;
};

} // namespace Ravelsund

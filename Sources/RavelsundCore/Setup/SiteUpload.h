#pragma once

#include "Foundation/Error.h"
#include "Git/GitCredentials.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Ravelsund {

class GitCredentialProvider;

// Puts an existing site folder on a new, empty server repository: keeps the
// schemas and leaves dependencies, build output and secrets out of
// ".gitignore", creates the repository on "main", commits, sets "origin" and
// pushes. Synchronous; run it off the GUI thread.
namespace SiteUpload {

struct Plan
{
    bool fixGitignore = false;   // ".gitignore" hides the generated schemas
    bool initRepository = false; // no Git repository yet
    bool commit = false;         // something to commit before pushing
    std::optional<QString> existingOrigin;

    friend bool operator==(const Plan &, const Plan &) = default;
};

// The folder is already connected to another server.
class UploadError : public Error
{
public:
    explicit UploadError(QString address);
    const QString &address() const { return m_address; }
    friend bool operator==(const UploadError &a, const UploadError &b) { return a.m_address == b.m_address; }

private:
    QString m_address;
};

inline const QString commitMessage = QStringLiteral("Website für Ravelsund eingerichtet");

// What run() would do with the folder. Never fails.
Plan plan(const QString &folder);

// Does it and returns one report line per step done. Throws UploadError,
// GitError, FileError (".gitignore" not writable) or what the provider throws.
QStringList run(const QString &folder, const QString &origin, const std::optional<GitCredentials> &credentials,
                const QString &name, const QString &email);
QStringList run(const QString &folder, const QString &origin, GitCredentialProvider &provider, const QString &name,
                const QString &email);

// The ".gitignore" text with the rules for node_modules/, dist/ and .env
// files that it lacks appended; none when it has them all.
std::optional<QString> withPrivateRules(const QString &text);

} // namespace SiteUpload
} // namespace Ravelsund

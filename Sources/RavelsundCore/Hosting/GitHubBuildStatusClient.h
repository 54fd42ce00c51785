#pragma once

#include "Hosting/BuildStatusSource.h"

#include <QUrl>

namespace Ravelsund {

// Build status of a GitHub repository: the commit's check runs (first page,
// 100 runs) followed by its commit statuses.
class GitHubBuildStatusClient : public BuildStatusSource
{
public:
    // A client for an https address of a repository on the GitHub web host
    // (HostingSettings), or nothing.
    static std::optional<GitHubBuildStatusClient> make(const QString &repositoryURL, const QUrl &apiBase);

    const QString &owner() const { return m_owner; }
    const QString &repo() const { return m_repo; }
    const QUrl &apiBase() const { return m_apiBase; }

    // A 403 names the missing permission ("Checks", "Commit statuses"),
    // unless it is GitHub's rate limit: that is a HostError rateLimited, and
    // until its end calls against the same API base fail the same way
    // without asking GitHub.
    QCoro::Task<BuildStatus> status(QString commit, std::optional<QString> token,
                                    QNetworkAccessManager *session) const override;
    using BuildStatusSource::status;
    // GitHub takes no passwords for Git: whatever Git sends it is a token.
    bool gitCredentialsAreTokens() const override { return true; }

    // The "check_runs" of a check-runs answer. Throws JSONError, HostError.
    static QList<BuildStatus::Check> parseCheckRuns(const QByteArray &body);
    // German words for a check run's conclusion.
    static QString describe(const std::optional<QString> &conclusion);

    friend bool operator==(const GitHubBuildStatusClient &a, const GitHubBuildStatusClient &b)
    {
        return a.m_owner == b.m_owner && a.m_repo == b.m_repo && a.m_apiBase == b.m_apiBase;
    }

private:
    GitHubBuildStatusClient(QString owner, QString repo, QUrl apiBase)
        : m_owner(std::move(owner)), m_repo(std::move(repo)), m_apiBase(std::move(apiBase))
    {
    }

    QString m_owner;
    QString m_repo;
    QUrl m_apiBase;
};

} // namespace Ravelsund

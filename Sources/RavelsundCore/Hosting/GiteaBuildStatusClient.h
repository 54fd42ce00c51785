#pragma once

#include "Hosting/BuildStatusSource.h"

#include <QUrl>

namespace Ravelsund {

// Build status of a Gitea repository: the combined status of the commit.
class GiteaBuildStatusClient : public BuildStatusSource
{
public:
    // A client for an http(s) repository address (server, optional path
    // prefix, owner, repository), or nothing.
    static std::optional<GiteaBuildStatusClient> make(const QString &repositoryURL);

    const QUrl &apiBase() const { return m_apiBase; }
    const QString &owner() const { return m_owner; }
    const QString &repo() const { return m_repo; }

    // apiBase + "/repos/<owner>/<repo>/commits/<sha>/status?limit=50"
    QUrl statusURL(const QString &commit) const;

    QCoro::Task<BuildStatus> status(QString commit, std::optional<QString> token,
                                    QNetworkAccessManager *session) const override;
    using BuildStatusSource::status;

    friend bool operator==(const GiteaBuildStatusClient &a, const GiteaBuildStatusClient &b)
    {
        return a.m_apiBase == b.m_apiBase && a.m_owner == b.m_owner && a.m_repo == b.m_repo;
    }

private:
    GiteaBuildStatusClient(QUrl apiBase, QString owner, QString repo)
        : m_apiBase(std::move(apiBase)), m_owner(std::move(owner)), m_repo(std::move(repo))
    {
    }

    QUrl m_apiBase;
    QString m_owner;
    QString m_repo;
};

} // namespace Ravelsund

#pragma once

#include "Hosting/HttpAnswer.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace Ravelsund {

// What a GitHub account may do with one repository, asked with the
// account's token: before an upload (run) and after GitHub refused a push
// (pushDiagnosis). Recognises organisations that block the application's
// OAuth App by GitHub's message "OAuth App access restrictions". Fails with
// BuildStatus::HostError (http, unexpectedResponse, rateLimited),
// HttpTransportError, CancellationError, JSONError.
class GitHubRepoCheck
{
public:
    enum class Result { ready, notEmpty, readOnly, notVisible, orgRestricted };
    enum class PushDiagnosis { readOnly, orgRestricted, notVisible, unknown };

    // A repository address on the GitHub web host (any page inside it), or
    // "owner/name"; nothing when the text names no GitHub repository.
    static std::optional<GitHubRepoCheck> make(const QString &text, QUrl api, QNetworkAccessManager *session);

    const QString &owner() const { return m_owner; }
    const QString &name() const { return m_name; }
    const QUrl &api() const { return m_api; }
    QNetworkAccessManager *session() const { return m_session; }

    // "https://<GitHub host>/<owner>/<name>.git"
    QString cloneURL() const;
    // "<owner>/<name>"
    QString fullName() const;

    QCoro::Task<Result> run(QString token, std::stop_token stop = {}) const;
    QCoro::Task<PushDiagnosis> pushDiagnosis(QString token, std::stop_token stop = {}) const;

    static bool isOrgRestriction(const QByteArray &body);
    static bool canPush(const QByteArray &body);

private:
    GitHubRepoCheck(QString owner, QString name, QUrl api, QNetworkAccessManager *session)
        : m_owner(std::move(owner)), m_name(std::move(name)), m_api(std::move(api)), m_session(session)
    {
    }

    QCoro::Task<HttpAnswer> get(QString path, QString token, std::stop_token stop) const;
    QCoro::Task<bool> restricted(QString token, std::stop_token stop) const;
    QString repositoryPath() const;

    QString m_owner;
    QString m_name;
    QUrl m_api;
    QNetworkAccessManager *m_session;
};

QString toString(GitHubRepoCheck::Result result);
QString toString(GitHubRepoCheck::PushDiagnosis diagnosis);

} // namespace Ravelsund

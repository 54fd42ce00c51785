#pragma once

#include "LoopbackHttpServer.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

namespace Ravelsund::Testing {

// A loopback stand-in for GitHub: the OAuth device flow on its web server
// ("login/device/code", "login/oauth/access_token") and the parts of the REST
// API the application uses on its API server ("user", repositories, their
// branches, organisation memberships, check runs and commit statuses),
// answering with GitHub's response shapes, headers and status codes.
class FakeGitHub
{
public:
    FakeGitHub();

    QUrl webBase() const { return m_web->base(); }
    QUrl apiBase() const { return m_api->base(); }
    LoopbackHttpServer &web() { return *m_web; }
    LoopbackHttpServer &api() { return *m_api; }

    // --- OAuth device flow -------------------------------------------------
    QString clientID = QStringLiteral("Ov23liFakeClient0001");
    // The answer to "login/device/code" for the known client.
    QByteArray deviceCodeAnswer;
    // Answers to the polls for the device code, in order ("authorization_pending",
    // "slow_down", … as whole JSON bodies); once used up, a poll gets `tokenAnswer`.
    QList<QByteArray> pollAnswers;
    QByteArray tokenAnswer;
    // Refresh grants: the answer per refresh token; other refresh tokens get
    // GitHub's "bad_refresh_token".
    QHash<QString, QByteArray> refreshAnswers;
    int refreshRequests() const;
    int pollRequests() const;

    // --- REST API ----------------------------------------------------------
    struct Account
    {
        QString login;
        qint64 id = 0;
        QString name;
    };
    void addAccount(const QString &token, const Account &account);

    struct Repository
    {
        QString owner;
        QString name;
        bool isPrivate = true;
        // Tokens of collaborators and whether each may push.
        QHash<QString, bool> collaborators;
        int branches = 0;
        // The owning organisation blocks the OAuth App: private repositories
        // look missing, public ones read-only, the membership probe says why.
        bool orgRestricted = false;
    };
    void addRepository(const Repository &repository);

    // Check runs and combined status documents of a commit of a repository.
    void setCheckRuns(const QString &fullName, const QString &sha, const QByteArray &json);
    void setCommitStatus(const QString &fullName, const QString &sha, const QByteArray &json);
    // Answers requests for exactly this API path (no query) with `response`.
    void override(const QString &path, const FakeResponse &response);
    // Every API request is answered as over GitHub's primary rate limit
    // (403, x-ratelimit-remaining 0), or the secondary one (403, retry-after).
    enum class RateLimit { none, primary, secondary };
    RateLimit rateLimit = RateLimit::none;

    static QByteArray pending();
    static QByteArray slowDown(std::optional<int> interval);
    static QByteArray token(const QString &access, std::optional<int> expiresIn, const QString &refresh = {},
                            std::optional<int> refreshExpiresIn = std::nullopt);

private:
    FakeResponse answerWeb(const RecordedRequest &request);
    FakeResponse answerAPI(const RecordedRequest &request);
    FakeResponse repositoryAnswer(const Repository &repository, const QString &token) const;

    std::unique_ptr<LoopbackHttpServer> m_web;
    std::unique_ptr<LoopbackHttpServer> m_api;
    QHash<QString, Account> m_accounts;
    QHash<QString, Repository> m_repositories;
    QHash<QString, QByteArray> m_commitDocuments;
    QHash<QString, FakeResponse> m_overrides;
};

} // namespace Ravelsund::Testing

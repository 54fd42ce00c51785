#pragma once

#include "LoopbackHttpServer.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <optional>

namespace Ravelsund::Testing {

// A loopback stand-in for a Gitea server's REST API below "<prefix>/api/v1/":
// "version", "user", "repos/<owner>/<name>" and the combined status of a
// commit, with Gitea's answer shapes and status codes ("Authorization:
// token …").
class FakeGitea
{
public:
    // `prefix`: the path under which the server runs ("" or "/gitea").
    explicit FakeGitea(const QString &prefix = {});

    // "http://127.0.0.1:<port><prefix>"
    QString serverAddress() const;
    LoopbackHttpServer &server() { return *m_server; }

    QString version = QStringLiteral("1.21.4");
    // Every request answered with a plain web page and status 200 (no Gitea).
    bool htmlOnly = false;

    // A token of `login`; without `readUser` it may not read "user" (403).
    void addToken(const QString &token, const QString &login, bool readUser = true);

    struct Repository
    {
        QString owner;
        QString name;
        bool isPrivate = false;
        bool isEmpty = false;
        QSet<QString> pushTokens;
    };
    void addRepository(const Repository &repository);
    void setCommitStatus(const QString &fullName, const QString &sha, const QByteArray &json);
    // The answer for commits without a status of their own (none: 404).
    std::optional<QByteArray> unknownCommitStatus;
    // Answers requests for exactly this path (below the prefix, no query).
    void override(const QString &path, const FakeResponse &response);

    // The answer to one request (also for requests another server takes).
    FakeResponse respond(const RecordedRequest &request) { return answer(request); }

private:
    FakeResponse answer(const RecordedRequest &request);

    QString m_prefix;
    std::unique_ptr<LoopbackHttpServer> m_server;
    QHash<QString, QPair<QString, bool>> m_tokens;
    QHash<QString, Repository> m_repositories;
    QHash<QString, QByteArray> m_statuses;
    QHash<QString, FakeResponse> m_overrides;
};

} // namespace Ravelsund::Testing

#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class QThread;

namespace Ravelsund::Testing {

class FakeGitea;
class GitHttpWorker;

// A smart-HTTP Git server on 127.0.0.1 for tests: `git http-backend` as a
// CGI program behind a small HTTP/1.1 server of ours, running on its own
// thread so the test thread may block in libgit2. Serves every bare
// repository below `projectRoot` at http://127.0.0.1:<port>/<name>.
// By default every answer closes its connection; with keep-alive on, it
// behaves as real servers do: connections stay open between requests and
// the server closes those that were idle for the set time.
class GitHttpServer
{
public:
    explicit GitHttpServer(const QString &projectRoot);
    ~GitHttpServer();

    quint16 port() const { return m_port; }
    QString url(const QString &repository) const;

    // Basic authentication with exactly this user and password; without it
    // every request is served anonymously. Reads need authentication only
    // when `forReads` is set; pushes always need it.
    void requireCredentials(const QString &user, const QString &password, bool forReads = true);
    // Answers every request with this status (403, 404, …); 0 serves normally.
    void setForcedStatus(int status);
    // Answers every request with a 302 to `base` + the request's path and query.
    void setRedirect(const QString &base);

    // Hands every request whose path begins with `pathPrefix` (say
    // "/api/v1/" or "/gitea/api/v1/") unchanged to the HTTP server on this
    // loopback port, and its answer back: a hosting API on the same server as
    // the repositories.
    void forward(const QString &pathPrefix, quint16 port);
    // Answers the REST requests below "/api/v1/" from `gitea` (on the thread
    // that owns it), as a Gitea server that also serves the repositories.
    void answerApiFrom(FakeGitea *gitea);

    // Keeps connections open between requests, and closes one once it was
    // idle for `idle` (the server's keep-alive time); with 0 it stays open
    // until closeIdleConnections() or restart().
    void keepAlive(std::chrono::milliseconds idle = std::chrono::milliseconds(0));
    // Closes every connection that waits for its next request, as the
    // keep-alive timer does when it runs out; answers how many it closed.
    int closeIdleConnections();
    // A restart: every connection is closed and the server listens again
    // on the same port.
    void restart();

    // Requests that carried an Authorization header, and all requests.
    int authorizedRequests() const;
    int requests() const;
    // Every request's Authorization header in the order they came, empty
    // for a request without one.
    QList<QByteArray> authorizations() const;
    // Every request as it came: method, path with query, Authorization
    // header (empty without one), as an access log has them.
    struct LoggedRequest
    {
        QByteArray method;
        QByteArray target;
        QByteArray authorization;
    };
    QList<LoggedRequest> requestLog() const;
    // Pushes that reached git http-backend (receive-pack requests with a
    // body), connections accepted, and connections the server closed because
    // they were idle.
    int pushes() const;
    int connections() const;
    int idleClosures() const;

private:
    friend class GitHttpWorker;
    struct Settings
    {
        QString projectRoot, user, password, redirect, forwardPrefix;
        quint16 forwardPort = 0;
        bool authForReads = true;
        int forcedStatus = 0;
        FakeGitea *api = nullptr;
        bool keepAlive = false;
        std::chrono::milliseconds idle{0};
        int authorized = 0;
        int requests = 0;
        QList<QByteArray> authorizations;
        QList<LoggedRequest> log;
        int pushes = 0;
        int connections = 0;
        int idleClosures = 0;
    };
    mutable QMutex m_mutex;
    Settings m_settings;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
    GitHttpWorker *m_worker = nullptr;
};

} // namespace Ravelsund::Testing

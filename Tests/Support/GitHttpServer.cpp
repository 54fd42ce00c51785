/*
 * Serves Git repositories over HTTP on the loopback address by running "git http-backend" for each
 * Git request. A worker object on its own thread owns the sockets: it buffers incoming bytes, cuts
 * whole requests off the front, and answers each with a forced status, a redirect, another
 * server's answer, the fake API's answer or Git's output. `m_settings` holds both the behaviour
 * that tests set and the counters they read, and `m_mutex` guards it between the threads. Calls
 * that touch sockets are queued to the worker and block until it is done, so they must not come
 * from the server thread.
 */
#include "GitHttpServer.h"

#include "FakeGitea.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace Ravelsund::Testing {

// Lives on the server thread: accepts connections, reads whole requests
// (de-chunking bodies, which libgit2 sends chunked when pushing) and answers
// them one at a time.
class GitHttpWorker : public QObject
{
public:
    // The worker gets no parent, because an object with one cannot be moved to another thread.
    explicit GitHttpWorker(GitHttpServer *owner) : m_owner(owner) {}

    // Must run on the server thread, as the QTcpServer created here belongs to the calling thread.
    // Port 0 lets the system choose a free one, and the port in use is returned.
    quint16 listen(quint16 port = 0)
    {
        if (!m_server) {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                // One signal can stand for several connections, so the queue is emptied each time.
                while (QTcpSocket *socket = m_server->nextPendingConnection())
                    accept(socket);
            });
        }
        m_server->listen(QHostAddress::LocalHost, port);
        return m_server->serverPort();
    }

    // Closes the connections that wait for their next request.
    int closeIdle()
    {
        // Works on a copy of the keys, because closing a connection removes it from `m_idle`.
        const QList<QTcpSocket *> idle = m_idle.keys();
        for (QTcpSocket *socket : idle)
            closeIdle(socket);
        return int(idle.size());
    }

    // Every connection goes, as with a server that stops; then it listens
    // again on its port.
    void restart()
    {
        // Read before closing, since a closed server reports port 0. Reusing the number keeps
        // addresses handed out by `url` valid.
        const quint16 port = m_server->serverPort();
        m_server->close();
        // Iterates over a copy: `abort` emits `disconnected` at once, and `forget` then takes the
        // socket out of `m_sockets`.
        const QList<QTcpSocket *> sockets = m_sockets;
        for (QTcpSocket *socket : sockets)
            socket->abort();
        m_server->listen(QHostAddress::LocalHost, port);
    }

private:
    struct Request
    {
        QByteArray method, target;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    void accept(QTcpSocket *socket)
    {
        {
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_settings.connections;
        }
        m_sockets << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    }

    // Drops all that is kept for a connection. A second call for the same socket does nothing, and
    // the deletion is deferred because this runs inside one of the socket's own signals.
    void forget(QTcpSocket *socket)
    {
        if (!m_sockets.removeOne(socket))
            return;
        m_buffers.remove(socket);
        stopIdleTimer(socket);
        socket->deleteLater();
    }

    void onData(QTcpSocket *socket)
    {
        // New data ends the idle period, even if it is only part of a request.
        stopIdleTimer(socket);
        // Taken out while requests are answered: an answer may close the
        // connection, which forgets the socket.
        QByteArray buffer = m_buffers.take(socket) + socket->readAll();
        Request request;
        bool answered = false;
        // Membership is asked first, so the state of a forgotten socket is not read.
        const auto open = [this, socket] {
            return m_sockets.contains(socket) && socket->state() == QAbstractSocket::ConnectedState;
        };
        // Answered in order; without keep-alive the first answer closes the connection.
        while (open() && takeRequest(buffer, request)) {
            respond(socket, request);
            answered = true;
        }
        if (!open())
            return;
        m_buffers.insert(socket, buffer);
        // Idle means at least one request was answered and no bytes of a next one are here. A new
        // connection that has sent nothing yet is therefore not idle.
        if (answered && buffer.isEmpty())
            waitForNextRequest(socket);
    }

    // Also takes the connection off the idle list, as the timer entry is what marks it as idle.
    void stopIdleTimer(QTcpSocket *socket)
    {
        if (QTimer *timer = m_idle.take(socket))
            timer->deleteLater();
    }

    // A kept-alive connection after its answer: the server's keep-alive
    // timer runs until the next request comes.
    void waitForNextRequest(QTcpSocket *socket)
    {
        std::chrono::milliseconds idle;
        {
            QMutexLocker lock(&m_owner->m_mutex);
            if (!m_owner->m_settings.keepAlive)
                return;
            idle = m_owner->m_settings.idle;
        }
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] { closeIdle(socket); });
        // Entered even when no timer is started: with a duration of 0 the connection stays open
        // until a test calls `closeIdleConnections`.
        m_idle.insert(socket, timer);
        if (idle.count() > 0)
            timer->start(idle);
    }

    void closeIdle(QTcpSocket *socket)
    {
        // The timer may be the caller here, which is why it is deleted later and not at once.
        stopIdleTimer(socket);
        {
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_settings.idleClosures;
        }
        // The `disconnected` signal that follows leads to `forget`, which cleans up the rest.
        socket->disconnectFromHost();
    }

    // Takes one complete request off the front of `buffer`, if there is one.
    static bool takeRequest(QByteArray &buffer, Request &request)
    {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // The caller reuses one object for several requests; without the reset, headers of the
        // previous one would remain.
        request = {};
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Lines without a name before the colon are skipped. If a header comes twice, the
            // later value wins.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        qsizetype pos = headerEnd + 4;
        if (request.headers.value("transfer-encoding").toLower() == "chunked") {
            QByteArray body;
            // `pos` stands at a size line on each round. For "4\r\nabcd\r\n0\r\n\r\n" the first
            // round reads size 4, appends "abcd" and moves past its line end; the second reads 0
            // and moves past the closing empty line.
            while (true) {
                const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return false;
                bool ok = false;
                // Sizes are hexadecimal, so "1f" means 31 bytes; whatever follows a semicolon is a
                // chunk extension and is ignored.
                const qsizetype size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return false;
                pos = lineEnd + 2;
                if (size == 0) {
                    const qsizetype trailerEnd = buffer.indexOf("\r\n", pos);
                    if (trailerEnd < 0)
                        return false;
                    pos = trailerEnd + 2; // no trailers are sent
                    break;
                }
                // The 2 extra bytes are the line end after the chunk's data, which belongs to the
                // chunk but not to the body.
                if (buffer.size() < pos + size + 2)
                    return false;
                body += buffer.mid(pos, size);
                pos += size + 2;
            }
            request.body = body;
        } else {
            // A request without a Content-Length, such as a usual GET, has an empty body and is
            // complete after its headers.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer.size() < pos + length)
                return false;
            request.body = buffer.mid(pos, length);
            pos += length;
        }
        // Removes exactly the bytes used, so a following request starts at the front of the
        // buffer.
        buffer.remove(0, pos);
        return true;
    }

    // Error answers carry no body: libgit2 1.5 misreads the next answer after
    // a 401 that has one.
    // A kept-alive connection stays open for the next request.
    static void send(QTcpSocket *socket, int status, const QList<QByteArray> &headers, const QByteArray &body,
                     bool keepAlive = false)
    {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
        for (const QByteArray &h : headers)
            response += h + "\r\n";
        // The length is sent with each answer, because on a kept-alive connection the client has
        // no other sign of where the body ends.
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response += keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
        socket->write(response + body);
        // disconnectFromHost sends the bytes still waiting before it closes, so the answer is not
        // cut off.
        if (!keepAlive)
            socket->disconnectFromHost();
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        // Other codes get a filler word; HTTP clients go by the number, not the phrase.
        default:
            return "Status";
        }
    }

    // Passes the request to the other loopback server and its whole answer
    // back (that server closes the connection after answering).
    static void forward(QTcpSocket *socket, const Request &request, quint16 port)
    {
        // Uses blocking calls, so the server thread serves no other connection until the answer is
        // in. The target port must therefore belong to a server that runs on another thread.
        QTcpSocket upstream;
        upstream.connectToHost(QHostAddress::LocalHost, port);
        if (!upstream.waitForConnected(10000)) {
            send(socket, 502, {}, {});
            return;
        }
        QByteArray out = request.method + ' ' + request.target + " HTTP/1.1\r\n";
        out += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        for (auto it = request.headers.constBegin(); it != request.headers.constEnd(); ++it) {
            // These four describe this connection, not the next one. The body has already been
            // de-chunked, so the old framing headers would be false; host, length and connection
            // are written anew.
            if (it.key() == "host" || it.key() == "content-length" || it.key() == "transfer-encoding"
                || it.key() == "connection")
                continue;
            out += it.key() + ": " + it.value() + "\r\n";
        }
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += request.body;
        upstream.write(out);
        upstream.waitForBytesWritten(10000);
        // The answer is whole once its headers and Content-Length bytes are in.
        QByteArray answer;
        // With the header end at byte 40 and a Content-Length of 5, the answer is whole at 40 + 4
        // + 5 = 49 bytes. 15 is the length of "content-length:".
        const auto complete = [&answer] {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            qsizetype length = 0;
            for (const QByteArray &line : answer.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            return answer.size() >= end + 4 + length;
        };
        // Each wait lasts at most 30 seconds. If it fails, also because the other side closed,
        // whatever has arrived is passed on.
        while (!complete() && upstream.waitForReadyRead(30000))
            answer += upstream.readAll();
        socket->write(answer);
        socket->disconnectFromHost();
    }

    // Picks the answer in a fixed order: forced status, redirect, forwarding, fake API, then Git.
    // The first that is configured and fits the path wins, so a forced status hides all the
    // others.
    void respond(QTcpSocket *socket, const Request &request)
    {
        GitHttpServer::Settings settings;
        const bool hasAuthorization = request.headers.contains("authorization");
        {
            QMutexLocker lock(&m_owner->m_mutex);
            // Counted and logged before any decision, so refused and redirected requests appear in
            // the figures too.
            ++m_owner->m_settings.requests;
            m_owner->m_settings.authorizations << request.headers.value("authorization");
            m_owner->m_settings.log << GitHttpServer::LoggedRequest{request.method, request.target,
                                                     request.headers.value("authorization")};
            if (hasAuthorization)
                ++m_owner->m_settings.authorized;
            // Works on a copy so that the lock is not held while Git runs. A setting changed
            // meanwhile takes effect with the next request.
            settings = m_owner->m_settings;
        }
        const bool keep = settings.keepAlive;
        if (settings.forcedStatus != 0) {
            send(socket, settings.forcedStatus, {}, {}, keep);
            return;
        }
        if (!settings.redirect.isEmpty()) {
            // The target begins with a slash, so the base is given without one at its end.
            send(socket, 302, {"Location: " + settings.redirect.toUtf8() + request.target}, {}, keep);
            return;
        }
        // The made-up scheme and host turn the bare target into a full URL that QUrl can split
        // into path and query.
        const QUrl target(QString::fromUtf8("http://x" + request.target));
        const QString path = target.path();
        if (settings.forwardPort != 0 && path.startsWith(settings.forwardPrefix)) {
            forward(socket, request, settings.forwardPort);
            return;
        }
        if (settings.api && path.startsWith(QLatin1String("/api/v1/"))) {
            RecordedRequest recorded{request.method, target, request.headers, request.body};
            // Answered by the fake on its own thread; the answer comes back
            // here, so the Git side never waits for that thread.
            QPointer<QTcpSocket> client(socket);
            FakeGitea *api = settings.api;
            // Runs on the thread of the fake's own server, so its tables are used from one thread
            // only. That thread needs a running event loop, or the client gets no answer.
            QMetaObject::invokeMethod(&api->server(), [api, recorded, client, worker = this] {
                const FakeResponse answer = api->respond(recorded);
                QMetaObject::invokeMethod(worker, [client, answer] {
                    // The client may have hung up in the meantime; the QPointer is null once the
                    // socket is deleted.
                    if (!client)
                        return;
                    QList<QByteArray> headers;
                    for (const auto &[name, value] : answer.headers)
                        headers << name + ": " + value;
                    // API answers close the connection even when keep-alive is switched on.
                    send(client, answer.status, headers, answer.body);
                });
            });
            return;
        }
        const QString query = target.query(QUrl::FullyEncoded);
        // A push first asks for "info/refs?service=git-receive-pack" and then posts to
        // "/git-receive-pack". Both count as a push here, so credentials are already demanded at
        // the first step.
        const bool isPush =
            query.contains(QLatin1String("git-receive-pack")) || path.endsWith(QLatin1String("/git-receive-pack"));
        QString remoteUser = QStringLiteral("anonymous");
        // An empty user name switches the check off; with one set, reads stay open unless
        // `authForReads` is set.
        if (!settings.user.isEmpty() && (isPush || settings.authForReads)) {
            const QByteArray expected =
                "Basic " + (settings.user.toUtf8() + ':' + settings.password.toUtf8()).toBase64();
            if (request.headers.value("authorization") != expected) {
                // The WWW-Authenticate header names the scheme, which tells a Git client to try
                // again with credentials.
                send(socket, 401, {"WWW-Authenticate: Basic realm=\"git\""}, {}, keep);
                return;
            }
            remoteUser = settings.user;
        }
        // Only the POST is counted, after the credentials were accepted, not the request for the
        // refs before it.
        if (isPush && request.method == "POST") {
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_settings.pushes;
        }

        QProcess cgi;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GIT_PROJECT_ROOT"), settings.projectRoot);
        // Without this, http-backend serves only repositories that contain a
        // "git-daemon-export-ok" file.
        env.insert(QStringLiteral("GIT_HTTP_EXPORT_ALL"), QStringLiteral("1"));
        // Keeps the machine's system-wide Git configuration from influencing the result.
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("PATH_INFO"), path);
        env.insert(QStringLiteral("QUERY_STRING"), query);
        env.insert(QStringLiteral("REQUEST_METHOD"), QString::fromLatin1(request.method));
        env.insert(QStringLiteral("CONTENT_TYPE"), QString::fromLatin1(request.headers.value("content-type")));
        // The size after de-chunking, as http-backend reads its input by this length.
        env.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(request.body.size()));
        // http-backend by default accepts pushes only when REMOTE_USER is set, so "anonymous" lets
        // them through on a server that asks for no credentials.
        env.insert(QStringLiteral("REMOTE_USER"), remoteUser);
        env.insert(QStringLiteral("REMOTE_ADDR"), QStringLiteral("127.0.0.1"));
        // Git clients may compress a request body; http-backend unpacks it only if told of the
        // encoding.
        if (request.headers.contains("content-encoding"))
            env.insert(QStringLiteral("HTTP_CONTENT_ENCODING"),
                       QString::fromLatin1(request.headers.value("content-encoding")));
        // Carries the protocol version the client asks for; without it Git would answer in the
        // oldest one.
        if (request.headers.contains("git-protocol"))
            env.insert(QStringLiteral("GIT_PROTOCOL"), QString::fromLatin1(request.headers.value("git-protocol")));
        cgi.setProcessEnvironment(env);
        cgi.start(QStringLiteral("git"), {QStringLiteral("http-backend")});
        cgi.write(request.body);
        // Closing the channel marks the end of the input. The wait after it blocks the server
        // thread for up to 60 seconds, so requests run one at a time.
        cgi.closeWriteChannel();
        cgi.waitForFinished(60000);
        const QByteArray output = cgi.readAllStandardOutput();

        // CGI output may end its header block with CRLF or plain LF line ends; `skip` is the
        // length of the separator found.
        qsizetype split = output.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        if (split < 0) {
            split = output.indexOf("\n\n");
            skip = 2;
        }
        // Output without a header block, for example because git could not be started, becomes a
        // 500.
        if (split < 0) {
            send(socket, 500, {}, cgi.readAllStandardError(), keep);
            return;
        }
        // CGI reports its status as a header: "Status: 404 Not Found" gives 404, and without such
        // a line it is 200. It goes into the status line and is not passed on as a header.
        int status = 200;
        QList<QByteArray> headers;
        for (const QByteArray &line : output.left(split).split('\n')) {
            const QByteArray h = line.trimmed();
            if (h.isEmpty())
                continue;
            if (h.toLower().startsWith("status:"))
                status = h.mid(7).trimmed().split(' ').value(0).toInt();
            else
                headers << h;
        }
        send(socket, status, headers, output.mid(split + skip), keep);
    }

    // Settings and counters are reached through this pointer, under the owner's mutex; the owner's
    // destructor waits for the thread, so it stays valid.
    GitHttpServer *m_owner;
    QTcpServer *m_server = nullptr;
    // Bytes received that do not yet make up a whole request.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // The open connections; `onData` and `forget` use this list to tell whether a socket is still
    // in use.
    QList<QTcpSocket *> m_sockets;
    // Connections waiting for their next request, each with its keep-alive timer.
    QHash<QTcpSocket *, QTimer *> m_idle;
};

GitHttpServer::GitHttpServer(const QString &projectRoot) : m_thread(std::make_unique<QThread>())
{
    // Set before the thread starts, so no lock is needed here.
    m_settings.projectRoot = projectRoot;
    m_worker = new GitHttpWorker(this);
    m_worker->moveToThread(m_thread.get());
    // The worker is deleted through its own thread as that ends, together with the QTcpServer it
    // is parent of.
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    // Blocks until the worker listens, so `url` gives a usable address as soon as the constructor
    // is done.
    QMetaObject::invokeMethod(
        m_worker, [this] { return m_worker->listen(); }, Qt::BlockingQueuedConnection, &m_port);
}

GitHttpServer::~GitHttpServer()
{
    // The wait lets a request in progress finish, since the worker still uses the mutex and
    // settings of this object.
    m_thread->quit();
    m_thread->wait();
}

QString GitHttpServer::url(const QString &repository) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(repository);
}

void GitHttpServer::answerApiFrom(FakeGitea *gitea)
{
    QMutexLocker lock(&m_mutex);
    // Only the pointer is kept, so the fake must live as long as requests may reach it; a null
    // pointer turns the API off.
    m_settings.api = gitea;
}

void GitHttpServer::requireCredentials(const QString &user, const QString &password, bool forReads)
{
    QMutexLocker lock(&m_mutex);
    m_settings.user = user;
    m_settings.password = password;
    m_settings.authForReads = forReads;
}

void GitHttpServer::setForcedStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    // 0 brings back normal answers.
    m_settings.forcedStatus = status;
}

void GitHttpServer::forward(const QString &pathPrefix, quint16 port)
{
    QMutexLocker lock(&m_mutex);
    // Prefix and port change under one lock, so no request sees the new one with the old other.
    // Port 0 turns forwarding off.
    m_settings.forwardPrefix = pathPrefix;
    m_settings.forwardPort = port;
}

void GitHttpServer::setRedirect(const QString &base)
{
    QMutexLocker lock(&m_mutex);
    // An empty base turns redirects off.
    m_settings.redirect = base;
}

void GitHttpServer::keepAlive(std::chrono::milliseconds idle)
{
    QMutexLocker lock(&m_mutex);
    m_settings.keepAlive = true;
    m_settings.idle = idle;
}

// Runs between requests on the server thread, so a connection whose request is being answered is
// finished first. Returns how many were closed.
int GitHttpServer::closeIdleConnections()
{
    int closed = 0;
    QMetaObject::invokeMethod(
        m_worker, [this] { return m_worker->closeIdle(); }, Qt::BlockingQueuedConnection, &closed);
    return closed;
}

void GitHttpServer::restart()
{
    // Settings and counters survive a restart; only the connections are lost.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->restart(); }, Qt::BlockingQueuedConnection);
}

int GitHttpServer::pushes() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.pushes;
}

int GitHttpServer::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.connections;
}

int GitHttpServer::idleClosures() const
{
    QMutexLocker lock(&m_mutex);
    // Includes both connections closed by their timer and those closed through
    // `closeIdleConnections`.
    return m_settings.idleClosures;
}

int GitHttpServer::authorizedRequests() const
{
    QMutexLocker lock(&m_mutex);
    // Counts requests that carried an Authorization header, whether or not it was right.
    return m_settings.authorized;
}

int GitHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.requests;
}

QList<GitHttpServer::LoggedRequest> GitHttpServer::requestLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.log;
}

QList<QByteArray> GitHttpServer::authorizations() const
{
    QMutexLocker lock(&m_mutex);
    // One entry per request, in the order of `requestLog`; it is empty where the header was
    // missing.
    return m_settings.authorizations;
}

} // namespace Ravelsund::Testing

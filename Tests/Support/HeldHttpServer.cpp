/*
 * Serves small pages over loopback, driven by socket signals, so the owning thread's event loop
 * must run for requests to be seen. Each request goes through read, which answers it or parks its
 * socket and path in the waiting list until release. A path must be held before its request
 * arrives, since holding has no effect on answers already sent.
 */
#include "HeldHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace Ravelsund::Testing {

HeldHttpServer::HeldHttpServer()
{
    // Port 0 lets the system pick a free port, which base() then reports.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl HeldHttpServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()));
}

void HeldHttpServer::read(QTcpSocket *socket)
{
    // The request is read whole (its head; the pages are only fetched)
    // before it is answered.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n"))
        return;
    // Peeking left a partial head in the buffer for the next signal; a whole one is taken out so
    // it isn't handled twice.
    socket->readAll();
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QStringLiteral("/");
    if (m_held.contains(path))
        m_waiting.append({socket, path});
    else
        answer(socket, path);
}

void HeldHttpServer::release()
{
    m_held.clear();
    const auto waiting = std::exchange(m_waiting, {});
    // A client that hung up meanwhile had its socket deleted, which leaves a null pointer here.
    for (const auto &[socket, path] : waiting)
        if (socket)
            answer(socket, path);
}

void HeldHttpServer::answer(QTcpSocket *socket, const QString &path)
{
    const QByteArray body = path == QLatin1String("/favicon.ico")
                                ? QByteArray()
                                : "<html><body><p>" + path.toHtmlEscaped().toUtf8() + "</p></body></html>";
    const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closing waits until the written bytes are sent.
    socket->disconnectFromHost();
}

} // namespace Ravelsund::Testing

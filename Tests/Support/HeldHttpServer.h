#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace Ravelsund::Testing {

// A loopback web server that answers every page at once with a small HTML
// page naming its path, except the paths it is told to hold: those it
// answers only when released, as a development server that builds a page
// on its first request does. Each answer closes its connection.
class HeldHttpServer : public QTcpServer
{
public:
    HeldHttpServer();

    // "http://127.0.0.1:<port>/"
    QUrl base() const;
    void hold(const QString &path) { m_held.insert(path); }
    // Answers the held requests and holds no path any more.
    void release();
    // How many requests wait for their answer.
    qsizetype waiting() const { return m_waiting.size(); }

private:
    void read(QTcpSocket *socket);
    static void answer(QTcpSocket *socket, const QString &path);

    QSet<QString> m_held;
    QList<QPair<QPointer<QTcpSocket>, QString>> m_waiting;
};

} // namespace Ravelsund::Testing

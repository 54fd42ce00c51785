#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace Ravelsund::Testing {

// One request as the fake server saw it.
struct RecordedRequest
{
    QByteArray method;
    QUrl url;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QString path() const { return url.path(); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    // The body read as application/x-www-form-urlencoded.
    QMap<QString, QString> form() const;
};

struct FakeResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static FakeResponse json(int status, const QByteArray &body,
                             QList<QPair<QByteArray, QByteArray>> headers = {});
};

// An HTTP/1.1 server on 127.0.0.1 (QHttpServer's engine) that answers every
// request through a handler on the test thread and records what it got.
class LoopbackHttpServer : public QAbstractHttpServer
{
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    LoopbackHttpServer();

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QUrl base() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    quint16 m_port = 0;
};

} // namespace Ravelsund::Testing

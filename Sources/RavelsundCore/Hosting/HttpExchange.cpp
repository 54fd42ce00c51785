#include "Hosting/HttpExchange.h"

#include "Foundation/CancellationError.h"
#include "Git/RemoteAddress.h"
#include "Hosting/HttpTransportError.h"
#include "Hosting/InsecureTokenAddressError.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace Ravelsund {

InsecureTokenAddressError::InsecureTokenAddressError()
    : Error(QCoreApplication::translate(
          "InsecureTokenAddressError",
          "Das Zugangs-Token wird nicht unverschlüsselt über http gesendet. Bitte die https-Adresse verwenden."))
{
}

namespace HttpExchange {

QNetworkAccessManager *sharedSession()
{
    static QPointer<QNetworkAccessManager> session;
    if (!session)
        session = new QNetworkAccessManager(QCoreApplication::instance());
    return session;
}

bool maySendToken(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    return RemoteAddress::mayReceiveCredentials(address, address);
}

QCoro::Task<HttpAnswer> send(QNetworkAccessManager *session, QNetworkRequest request, QByteArray method,
                             QByteArray body, std::stop_token stop)
{
    if (stop.stop_requested())
        throw CancellationError();
    if (request.hasRawHeader("Authorization")) {
        if (!maySendToken(request.url()))
            throw InsecureTokenAddressError();
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        session->sendCustomRequest(request, method, body), [](QNetworkReply *r) { r->deleteLater(); });
    QPointer<QNetworkReply> guarded = reply.get();
    std::stop_callback onStop(stop, [guarded] {
        QMetaObject::invokeMethod(
            guarded, [guarded] {
                if (guarded)
                    guarded->abort();
            },
            Qt::QueuedConnection);
    });
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    if (stop.stop_requested())
        throw CancellationError();

    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpTransportError(int(reply->error()), reply->errorString());
    answer.isHttp = true;
    answer.status = status.toInt();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        throw CancellationError();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guarded = &timer;
    std::stop_callback onStop(stop, [guarded] {
        QMetaObject::invokeMethod(
            guarded, [guarded] {
                if (guarded)
                    guarded->start(0);
            },
            Qt::QueuedConnection);
    });
    timer.start(duration);
    co_await timer;
    if (stop.stop_requested())
        throw CancellationError();
}

} // namespace HttpExchange
} // namespace Ravelsund

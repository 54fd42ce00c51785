#include "Hosting/HttpExchange.h"

#include "Foundation/CancellationError.h"
#include "Git/RemoteAddress.h"
#include "Hosting/HttpTransportError.h"
#include "Hosting/InsecureTokenAddressError.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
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
    if (!session) {
        session = new QNetworkAccessManager(QCoreApplication::instance());
        // Gone while the application is still whole: as a mere child of it
        // the session would go only after the event dispatcher and the
        // thread pool, with its connection thread perhaps still at work.
        qAddPostRoutine([] { delete session.data(); });
    }
    return session;
}

bool maySendToken(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    return RemoteAddress::mayReceiveCredentials(address, address);
}

namespace {

// Names under which a form, a query or a JSON object carries a secret.
bool isSecretName(const QString &name)
{
    static const QSet<QString> names{
        QStringLiteral("access_token"), QStringLiteral("refresh_token"), QStringLiteral("device_code"),
        QStringLiteral("client_secret"), QStringLiteral("code"), QStringLiteral("password"), QStringLiteral("token"),
    };
    return names.contains(name.toLower());
}

bool queryCarriesSecret(const QUrlQuery &query)
{
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (isSecretName(name) && !value.isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool carriesSecret(const QNetworkRequest &request, const QByteArray &body)
{
    if (request.hasRawHeader("Authorization") || request.hasRawHeader("Cookie"))
        return true;
    const QUrl url = request.url();
    if (!url.userInfo().isEmpty() || queryCarriesSecret(QUrlQuery(url)))
        return true;
    if (body.isEmpty())
        return false;
    const QByteArray type = request.rawHeader("Content-Type").toLower();
    if (type.startsWith("application/json")) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (isSecretName(it.key()))
                return true;
        }
        return false;
    }
    // A form, or a body of a kind not known here: read as a form, which
    // finds the fields of a form and nothing in other text.
    return queryCarriesSecret(QUrlQuery(QString::fromUtf8(body)));
}

QCoro::Task<HttpAnswer> send(QNetworkAccessManager *session, QNetworkRequest request, QByteArray method,
                             QByteArray body, std::stop_token stop)
{
    if (stop.stop_requested())
        throw CancellationError();
    if (request.hasRawHeader("Authorization") && !maySendToken(request.url()))
        throw InsecureTokenAddressError();
    // A secret anywhere in the request stays with the server it was meant
    // for: a redirect elsewhere is not followed but answered as it came.
    if (carriesSecret(request, body))
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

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
    // A server that stops answering is not waited for without end.
    bool silent = false;
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, reply.get(), [&silent, guarded] {
        silent = true;
        if (guarded)
            guarded->abort();
    });
    const auto moved = [&silence] { silence.start(); };
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &silence, moved);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &silence, moved);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &silence, moved);
    silence.start(silenceLimit());
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    silence.stop();
    if (stop.stop_requested())
        throw CancellationError();
    if (silent)
        throw HttpTransportError(int(QNetworkReply::TimeoutError),
                                 QCoreApplication::translate("HttpExchange", "Server antwortet nicht"));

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

namespace {
std::atomic<long long> silenceMs{30000};
} // namespace

std::chrono::milliseconds silenceLimit()
{
    return std::chrono::milliseconds(silenceMs.load());
}

void setSilenceLimit(std::chrono::milliseconds limit)
{
    silenceMs = limit.count();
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

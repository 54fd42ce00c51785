#pragma once

#include "Hosting/HttpAnswer.h"

#include <QCoroTask>
#include <QNetworkRequest>

#include <chrono>
#include <stop_token>

class QNetworkAccessManager;
class QUrl;

namespace Ravelsund::HttpExchange {

// The shared session of the application, living on the GUI thread.
QNetworkAccessManager *sharedSession();

// Whether an access token may be sent to this address: over https, or over
// http to this computer only.
bool maySendToken(const QUrl &url);

// Whether a request carries a secret: an Authorization or Cookie field, user
// information in its address, or a token, code or password as a field of
// its query or of its form or JSON body.
bool carriesSecret(const QNetworkRequest &request, const QByteArray &body);

// Sends one request through `session` and gives the whole answer, whatever
// its status. A request that carries an Authorization field is refused
// (InsecureTokenAddressError) unless maySendToken holds. A request that
// carries a secret anywhere (carriesSecret) follows redirects only to the
// same scheme, host and port; a redirect elsewhere is the answer. Throws
// HttpTransportError when no HTTP answer came (time-out included) and
// CancellationError when `stop` was requested. A server that lets
// silenceLimit pass without moving a byte (while connecting, too) gets no
// longer: HttpTransportError "Server antwortet nicht".
QCoro::Task<HttpAnswer> send(QNetworkAccessManager *session, QNetworkRequest request, QByteArray method,
                             QByteArray body = {}, std::stop_token stop = {});

std::chrono::milliseconds silenceLimit();
// Tests shorten the limit.
void setSilenceLimit(std::chrono::milliseconds limit);

// Waits on the calling thread's event loop; throws CancellationError when
// `stop` is requested before or while it waits.
QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token stop = {});

} // namespace Ravelsund::HttpExchange

#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// A request that got no HTTP answer: no connection, unknown host, TLS
// failure, time-out. Carries Qt's network error code and its text.
class HttpTransportError : public Error
{
public:
    HttpTransportError(int code, QString text) : Error(std::move(text)), m_code(code) {}

    // QNetworkReply::NetworkError
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace Ravelsund

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace Ravelsund {

// What a server answered to one request: its HTTP status (0 and isHttp false
// when the answer was not an HTTP answer), header fields and body.
struct HttpAnswer
{
    bool isHttp = false;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header field, its name compared without case; empty when
    // the answer has none.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

} // namespace Ravelsund

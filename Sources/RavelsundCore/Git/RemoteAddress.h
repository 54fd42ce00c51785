#pragma once

#include <QString>

namespace Ravelsund {

// Helpers for remote addresses: what may be shown, and where credentials may go.
namespace RemoteAddress {

// The address without any user information ("https://tok@host/x" →
// "https://host/x"); text that is no URL with a scheme is returned unchanged.
QString redacted(const QString &address);

// Every "scheme://user[:password]@" inside a free text loses its user part.
QString redactedText(const QString &text);

// Whether credentials stored for `origin` may be sent to `requested`: same
// scheme, host (case-insensitive) and port, and the scheme is https, or http
// to a loopback host.
bool mayReceiveCredentials(const QString &origin, const QString &requested);

} // namespace RemoteAddress
} // namespace Ravelsund

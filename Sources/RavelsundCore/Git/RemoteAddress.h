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

// How a remote is reached. Schemes compare without case.
enum class Transport {
    http,  // "http://" or "https://"
    local, // a path, or a "file://" address
    other, // ssh://, git://, scp-like "user@host:path" and everything else
};
Transport transport(const QString &address);

// An "http://" address (any case) whose host is not this computer.
bool isPlainHttpToOtherComputer(const QString &address);

// The address without the password of its user information (the user name
// stays); text that is no URL with a scheme loses nothing.
QString withoutPassword(const QString &address);

} // namespace RemoteAddress
} // namespace Ravelsund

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
// to this computer.
bool mayReceiveCredentials(const QString &origin, const QString &requested);

// How a remote is reached. Schemes compare without case.
enum class Transport {
    http,  // "http://" or "https://"
    local, // a path, or a "file://" address
    other, // ssh://, git://, scp-like "user@host:path" and everything else
};
Transport transport(const QString &address);

// Whether a host is this computer: "localhost" or a loopback address.
bool isThisComputer(const QString &host);

// Replaces the rule of isThisComputer for the whole process (nullptr puts
// the standard rule back), so a server on the loopback can stand in for
// another computer.
using HostRule = bool (*)(const QString &host);
void setThisComputerRule(HostRule rule);

// An "http://" address (any case) whose host is not this computer.
bool isPlainHttpToOtherComputer(const QString &address);

// The address without the password of its user information (the user name
// stays); text that is no URL with a scheme loses nothing.
QString withoutPassword(const QString &address);

// The address a transfer connects to: an http or https address without its
// user name, every other address (an SSH address needs its user, an address
// with a password is used as written) unchanged. libgit2 sends the user written in an http address on its own,
// with an empty password, before it asks for credentials: each such try is a
// failed login in the server's log. Without it the server's challenge goes
// to the credential callback, which answers with the stored account.
QString forTransport(const QString &address);

} // namespace RemoteAddress
} // namespace Ravelsund

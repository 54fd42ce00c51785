#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Ravelsund {

// Generic passwords in the Secret Service, addressed by service and account
// (libsecret; callable from any thread). The one place that talks to the
// keychain: Git credentials and the GitHub token store both go through it.
namespace Keychain {

// The keychain's status for a missing item.
inline constexpr int itemNotFound = -25300;

// A failure of the Secret Service: its error code and its own text (or the
// code in decimal when it has none).
struct Failure
{
    int code = 0;
    QString text;
};

// The secret of the item, or nothing when there is none. Throws Failure.
std::optional<QByteArray> find(const QString &service, const QString &account);
// Whether an item exists; false also when the keychain cannot be asked.
bool contains(const QString &service, const QString &account);
// Replaces the secret of an existing item (which keeps its label and other
// attributes) or creates the item with `label`. Throws Failure.
void store(const QString &service, const QString &account, const QByteArray &secret, const QString &label);
// Removes the item; a missing item or a failure is not reported.
void remove(const QString &service, const QString &account);

} // namespace Keychain
} // namespace Ravelsund

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Ravelsund {

// The keychain for callers on the GUI thread: every call runs on the
// keychain's own worker thread, one at a time, and the caller awaits it, so
// a locked keyring, a prompt or a slow Secret Service never holds up the
// window. Errors (Keychain::Failure, GitError, …) reach the awaiting caller.
namespace AsyncKeychain {

// Runs work that talks to the keychain (Keychain, GitCredentials'
// keychain functions, TokenStore's load, save and remove) on the worker.
QCoro::Task<> run(std::function<void()> work);

QCoro::Task<std::optional<QByteArray>> find(QString service, QString account);
QCoro::Task<bool> contains(QString service, QString account);
QCoro::Task<> store(QString service, QString account, QByteArray secret, QString label);
QCoro::Task<> remove(QString service, QString account);

} // namespace AsyncKeychain
} // namespace Ravelsund

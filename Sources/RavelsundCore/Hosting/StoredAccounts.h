#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Ravelsund {

// The accounts this computer keeps: the GitHub logins signed in to Ravelsund
// (named in the settings "github.logins", "github.ids", "github.login" and
// "github.id", their tokens in the keychain) and the account of a Git
// server whose token the keychain holds.
//
// The functions that ask the keychain block while the Secret Service
// answers (a locked keyring may take long): callers on the GUI thread run
// them through AsyncKeychain. The settings alone are read and written at
// once.
namespace StoredAccounts {

// The logins of "github.logins" whose token the keychain holds, in order.
// Asks the keychain.
QStringList gitHubLogins();

// The current login of an older version ("github.login"): its old keychain
// item is removed, and it is kept (and listed in "github.logins") only
// while its token is in the keychain; otherwise it is forgotten. Asks the
// keychain.
std::optional<QString> migratedGitHubLogin();

// Lists the login in "github.logins" and keeps its numeric id (0: none
// known). Settings only.
void rememberGitHub(const QString &login, qint64 id);
// Takes the login out of "github.logins". Settings only.
void forgetGitHub(const QString &login);
// The numeric id kept for the login; 0 when none. Settings only.
qint64 gitHubID(const QString &login);

// The account whose token the keychain holds for a Git server's keychain
// service: the one chosen for the service ("git.account.<service>"), the
// one of the last clone ("clone.account"), or the one the address names.
// Asks the keychain.
std::optional<QString> forServer(const QString &service, const QString &origin);

} // namespace StoredAccounts
} // namespace Ravelsund

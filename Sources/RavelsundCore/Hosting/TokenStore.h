#pragma once

#include "Hosting/GitHubDeviceFlow.h"

#include <QCoroTask>
#include <optional>

namespace Ravelsund {

// The GitHub tokens of the signed-in accounts in the keychain, one item per
// login holding the token as JSON; hands out a token with at least five
// minutes left, renewing it by the refresh grant first. Keychain failures are
// GitError kind other ("Schlüsselbund: …"); an item that is no token JSON
// fails with JSONError.
namespace TokenStore {

// "ravelsund-github-oauth"
QString gitHubService();
// "ravelsund-github": an older form, only ever deleted.
QString legacyGitHubService();

void save(const GitHubDeviceFlow::Token &token, const QString &service, const QString &account);
std::optional<GitHubDeviceFlow::Token> load(const QString &service, const QString &account);
// Removes the item; a missing item or a failure is not reported.
void remove(const QString &service, const QString &account);

// The stored token when it has no expiry or 300 seconds or more left; else
// the token renewed through `flow` and saved. Nothing when there is no item.
// Concurrent calls for one service and account share one keychain read and
// at most one renewal; call from one thread (the GUI thread).
QCoro::Task<std::optional<GitHubDeviceFlow::Token>> validToken(GitHubDeviceFlow flow, QString service,
                                                                QString account);

// The stored form: compact JSON, points in time as seconds since
// 2001-01-01 00:00:00 UTC, absent fields left out.
QByteArray encode(const GitHubDeviceFlow::Token &token);
GitHubDeviceFlow::Token decode(const QByteArray &data);

} // namespace TokenStore
} // namespace Ravelsund

#pragma once

#include "Hosting/HttpAnswer.h"

#include <QDateTime>
#include <QUrl>
#include <optional>

namespace Ravelsund {

// GitHub's rate limits. GitHub answers a request over the limit with 403 (or
// 429) and either "x-ratelimit-remaining: 0" or a message about the rate
// limit; such an answer says nothing about the token's permissions.
namespace GitHubRateLimit {

// When the answer is a rate limit: the time from which asking again makes
// sense ("retry-after", else "x-ratelimit-reset", else a minute from now).
std::optional<QDateTime> retryAt(const HttpAnswer &answer, const QDateTime &now);

// Back-off shared by every call against one API base: after a rate limit,
// calls wait for its end instead of asking again.
std::optional<QDateTime> blockedUntil(const QUrl &apiBase, const QDateTime &now);
void block(const QUrl &apiBase, const QDateTime &until);

} // namespace GitHubRateLimit
} // namespace Ravelsund

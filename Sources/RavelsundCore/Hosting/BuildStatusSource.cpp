/*
 * Forwards to the virtual overload with the shared session, so an implementation overrides only
 * that one.
 */
#include "Hosting/BuildStatusSource.h"

#include "Hosting/HttpExchange.h"

namespace Ravelsund {

QCoro::Task<BuildStatus> BuildStatusSource::status(QString commit, std::optional<QString> token) const
{
    co_return co_await status(std::move(commit), std::move(token), HttpExchange::sharedSession());
}

} // namespace Ravelsund

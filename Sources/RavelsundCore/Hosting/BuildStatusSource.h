#pragma once

#include "Hosting/BuildStatus.h"

#include <QCoroTask>
#include <optional>

class QNetworkAccessManager;

namespace Ravelsund {

// A hosting service's build status of a commit, read through its REST API.
class BuildStatusSource
{
public:
    virtual ~BuildStatusSource() = default;

    // Fails with BuildStatus::HostError, HttpTransportError, JSONError or
    // InsecureTokenAddressError.
    virtual QCoro::Task<BuildStatus> status(QString commit, std::optional<QString> token,
                                            QNetworkAccessManager *session) const = 0;
    // The same through the application's shared session.
    QCoro::Task<BuildStatus> status(QString commit, std::optional<QString> token) const;

    // Whether what the user's Git helper gives for this host is always a
    // token the API takes. Where Git also takes an account's password, only
    // the application's own token for the host is sent.
    virtual bool gitCredentialsAreTokens() const { return false; }
};

} // namespace Ravelsund

#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace Ravelsund {

// The server refused or lacked credentials when a Git site opened: the
// access sheet asks for them and opens the site again. `origin` never
// carries a password. `newOrigin` is set when the site opened with an
// account chosen for it: the address with that account, written to the
// working copy only once the access is given. `account` names the account
// whose access the server refused, when the request follows such a refusal
// on the open site.
struct AccessRequest
{
    QUuid id;
    QString folder;
    QString origin;
    std::optional<QString> newOrigin = std::nullopt;
    std::optional<QString> account = std::nullopt;

    friend bool operator==(const AccessRequest &, const AccessRequest &) = default;
};

} // namespace Ravelsund

#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace Ravelsund {

// The server refused or lacked credentials when a Git site opened: the
// access sheet asks for them and opens the site again. `origin` never
// carries a password. `newOrigin` is set when the site opened with an
// account chosen for it: the address with that account, written to the
// working copy only once the access is given.
struct AccessRequest
{
    QUuid id;
    QString folder;
    QString origin;
    std::optional<QString> newOrigin = std::nullopt;

    friend bool operator==(const AccessRequest &, const AccessRequest &) = default;
};

} // namespace Ravelsund

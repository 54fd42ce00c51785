#pragma once

#include <QString>
#include <QUuid>

namespace Ravelsund {

// The server refused or lacked credentials when a Git site opened: the
// access sheet asks for them and opens the site again. `origin` never
// carries a password.
struct AccessRequest
{
    QUuid id;
    QString folder;
    QString origin;

    friend bool operator==(const AccessRequest &, const AccessRequest &) = default;
};

} // namespace Ravelsund

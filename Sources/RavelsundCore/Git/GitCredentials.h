#pragma once

#include <QString>

namespace Ravelsund {

// A user name and the token sent as the HTTPS password.
struct GitCredentials
{
    QString username;
    QString token;
};

} // namespace Ravelsund

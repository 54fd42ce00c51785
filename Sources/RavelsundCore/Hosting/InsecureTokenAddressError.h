#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// Refusal to send an access token over plain http to another computer: the
// token would travel readable for everyone on the way.
class InsecureTokenAddressError : public Error
{
public:
    InsecureTokenAddressError();
};

} // namespace Ravelsund

#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// A failed assistant run; the message is the German text shown.
class AssistantFailure : public Error
{
public:
    using Error::Error;
};

} // namespace Ravelsund

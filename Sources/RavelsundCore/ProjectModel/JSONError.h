#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// A JSON text that cannot be read, or a value that cannot be written.
class JSONError : public Error
{
public:
    using Error::Error;
};

} // namespace Ravelsund

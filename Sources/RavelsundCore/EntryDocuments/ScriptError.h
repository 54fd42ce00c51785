#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// An error of the bridge to the script: the script could not be loaded, it
// threw, or it returned nothing. The message is shown as it is.
class ScriptError : public Error
{
public:
    using Error::Error;
};

} // namespace Ravelsund

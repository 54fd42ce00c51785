#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// A failed file-system operation; the message names the operation, the
// item and the system's reason.
class FileError : public Error
{
public:
    using Error::Error;

    // "<what>: <reason of errno>"
    static FileError fromErrno(const QString &what, int error);
};

} // namespace Ravelsund

/*
 * Builds a FileError from an errno value, worded by the system's strerror().
 */
#include "Foundation/FileError.h"

#include <cstring>

namespace Ravelsund {

FileError FileError::fromErrno(const QString &what, int error)
{
    return FileError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace Ravelsund

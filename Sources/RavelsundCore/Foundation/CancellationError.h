#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// The error of work that was cancelled before it could finish: a job of an
// actor that was shut down before its turn, or an operation whose stop token
// was requested. Callers that cancelled on purpose catch it and show nothing.
class CancellationError : public Error
{
public:
    CancellationError() : Error(QStringLiteral("Abgebrochen.")) {}
    using Error::Error;
};

} // namespace Ravelsund

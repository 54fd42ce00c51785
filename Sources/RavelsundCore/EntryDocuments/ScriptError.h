#pragma once

#include "Foundation/Error.h"

#include <optional>

namespace Ravelsund {

// An error of the bridge to the script: the script could not be loaded, it
// threw, it returned nothing, or it ran past its time limit. The message is
// shown as it is; line() is the script line the exception came from, when
// the engine told it.
class ScriptError : public Error
{
public:
    explicit ScriptError(QString message, std::optional<int> line = std::nullopt)
        : Error(std::move(message)), m_line(line)
    {}

    std::optional<int> line() const { return m_line; }

private:
    std::optional<int> m_line;
};

} // namespace Ravelsund

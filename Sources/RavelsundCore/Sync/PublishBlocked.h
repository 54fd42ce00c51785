#pragma once

#include "Foundation/Error.h"
#include "Sync/PublishProblem.h"

#include <vector>

namespace Ravelsund {

// The error that stops a publication because the check before it found
// problems: "Nicht veröffentlicht: " and the problems, joined by "; ".
class PublishBlocked : public Error
{
public:
    explicit PublishBlocked(std::vector<PublishProblem> problems);
    const std::vector<PublishProblem> &problems() const { return m_problems; }

private:
    std::vector<PublishProblem> m_problems;
};

} // namespace Ravelsund

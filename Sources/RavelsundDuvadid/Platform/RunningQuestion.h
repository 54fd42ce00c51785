#pragma once

#include <QString>

#include <optional>

namespace Ravelsund {

// A sheet with a run that the sheet itself cannot cancel (a new site's
// creation, a build, an integration): quitting and closing its window ask
// this question first and go on only when the person agrees. The window's
// end then stops the run, which removes what it made as a failed run does.
class RunningQuestion
{
public:
    virtual ~RunningQuestion() = default;
    // The question while the run goes on; nothing otherwise.
    virtual std::optional<QString> runningQuestion() const = 0;
};

} // namespace Ravelsund

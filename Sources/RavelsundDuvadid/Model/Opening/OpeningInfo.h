#pragma once

#include <QString>

namespace Ravelsund {

// What the opening overlay shows: the folder being opened and the step.
struct OpeningInfo
{
    QString name;
    QString step;

    friend bool operator==(const OpeningInfo &, const OpeningInfo &) = default;
};

} // namespace Ravelsund

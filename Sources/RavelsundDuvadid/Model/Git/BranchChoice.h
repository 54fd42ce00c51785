#pragma once

#include <QString>
#include <QUuid>

namespace Ravelsund {

// Opening a Git site met another checked-out branch with commits the draft
// lacks: the window asks whether to open the folder without Git.
struct BranchChoice
{
    QUuid id;
    QString folder;
    QString message;

    friend bool operator==(const BranchChoice &, const BranchChoice &) = default;
};

} // namespace Ravelsund

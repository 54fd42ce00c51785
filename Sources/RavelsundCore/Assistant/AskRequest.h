#pragma once

#include <QString>

namespace Ravelsund {

// A permission question put to the user.
struct AskRequest
{
    QString kind;        // the agent's tool kind ("execute", "edit", "read", …)
    QString detail;      // the command, else the paths, one per line
    QString reason;      // why the policy asks
    bool canRemember = false; // whether "always" can be remembered
    QString covers;           // what an "always" would cover, in words

    friend bool operator==(const AskRequest &, const AskRequest &) = default;
};

} // namespace Ravelsund

#pragma once

#include "Assistant/AskChoice.h"
#include "Assistant/AskRequest.h"
#include "Assistant/ClaudeScope.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Ravelsund {

// What every run of an assistant backend receives.
struct AssistantContext
{
    struct Attachments
    {
        QString folder;
        QStringList names;
    };

    QString root; // the site folder: the agent's working folder
    ClaudeScope scope = ClaudeScope::site();
    QString systemPrompt;
    QString model; // empty: the agent's default
    std::optional<Attachments> attachments;
    // How a permission question reaches the user (ACP agents only).
    std::function<QCoro::Task<AskChoice>(AskRequest)> ask;
};

} // namespace Ravelsund

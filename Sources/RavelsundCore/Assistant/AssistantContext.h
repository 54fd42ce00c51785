#pragma once

#include "Assistant/AskChoice.h"
#include "Assistant/AskRequest.h"
#include "Assistant/ClaudeScope.h"
#include "Assistant/SiteFingerprint.h"

#include <QByteArray>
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
    // The site's fingerprint when the conversation began:
    // what installing, the site's scripts and Astro ran before the agent
    // changed anything. Nothing: taken when the run starts.
    std::optional<SiteFingerprint> projectState;
    // How a permission question reaches the user.
    using Ask = std::function<QCoro::Task<AskChoice>(AskRequest)>;
    Ask ask;
    // How work of the run that nobody awaits (answering the program's
    // permission calls) is started: the window's launch, which shows the
    // error such work ends with.
    using Launch = std::function<void(QCoro::Task<>)>;
    Launch launch;
};

} // namespace Ravelsund

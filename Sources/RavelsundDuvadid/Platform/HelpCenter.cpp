/*
 * Keeps the last help request and signals each new one to whoever follows it.
 */
#include "Platform/HelpCenter.h"

#include "Platform/SingleWindows.h"

namespace Ravelsund {

HelpCenter::HelpCenter()
    : m_requested{QString(), QUuid::createUuid()}
{
}

HelpCenter &HelpCenter::shared()
{
    static HelpCenter *center = new HelpCenter;
    return *center;
}

void HelpCenter::setRequested(const HelpRequest &request)
{
    m_requested = request;
    emit requestedChanged();
}

void HelpCenter::ask(const QString &path)
{
    // Recorded before the window opens, so a window made by the next call can already read its
    // page.
    shared().setRequested(HelpRequest{path, QUuid::createUuid()});
    SingleWindows::open(SingleWindows::help);
}

} // namespace Ravelsund

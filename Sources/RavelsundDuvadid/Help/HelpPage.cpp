#include "Help/HelpPage.h"

#include "Platform/Workspace.h"
#include "Help/HelpSchemeHandler.h"

namespace Ravelsund {

namespace {

// Takes the address a link meant for a new window and decides it for the
// help page that asked: help pages load there, the rest as any link.
class NewWindowRequest : public QWebEnginePage
{
public:
    explicit NewWindowRequest(HelpPage *owner)
        : QWebEnginePage(owner->profile(), owner), m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (HelpPage::decide(url))
            m_owner->load(url);
        deleteLater();
        return false;
    }

private:
    HelpPage *m_owner;
};

} // namespace

bool HelpPage::decide(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == HelpSchemeHandler::scheme || scheme == u"about")
        return true;
    // Only the browser and the mail program: a help page never starts
    // anything else on this computer.
    if (Workspace::isBrowserAddress(url))
        Workspace::shared().openURL(url);
    else if (Workspace::isMailAddress(url))
        Workspace::shared().openMailAddress(url);
    return false;
}

bool HelpPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    return decide(url);
}

QWebEnginePage *HelpPage::createWindow(WebWindowType)
{
    // A link that asks for a new window ("target=_blank") is decided like any
    // other navigation, through a page that only exists for that decision.
    return new NewWindowRequest(this);
}

} // namespace Ravelsund

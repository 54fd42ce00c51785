#pragma once

#include <QWebEnginePage>

namespace Ravelsund {

// The web page of the help window: help pages and "about:" load in the
// window; web and mail addresses go to the desktop's programs while the page
// stays; every other address is refused.
class HelpPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    // Whether the help window loads this address itself; if not, what the
    // desktop is asked to do with it has happened.
    static bool decide(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
};

} // namespace Ravelsund

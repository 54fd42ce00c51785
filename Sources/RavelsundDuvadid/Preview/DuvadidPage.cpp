#include "Preview/DuvadidPage.h"

namespace Ravelsund {

DuvadidPage::DuvadidPage(IsOwn isOwn, QObject *parent) : QWebEnginePage(parent), m_isOwn(std::move(isOwn)) {}

bool DuvadidPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Frames inside a site page load what the page embeds; only the page
    // itself must stay on the site.
    if (!isMainFrame || m_isOwn(url))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    emit foreignNavigation(url);
    return false;
}

} // namespace Ravelsund

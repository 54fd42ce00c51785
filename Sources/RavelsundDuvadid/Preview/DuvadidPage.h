#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

namespace Ravelsund {

// The preview's page: it stays on the site's own server. A navigation of
// the main frame to any other address (a link, a form, a script, a
// redirect) is cancelled and reported, so the pane can offer it in the
// browser instead of showing a foreign page as the site.
class DuvadidPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using IsOwn = std::function<bool(const QUrl &)>;

    DuvadidPage(IsOwn isOwn, QObject *parent = nullptr);

signals:
    void foreignNavigation(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    IsOwn m_isOwn;
};

} // namespace Ravelsund

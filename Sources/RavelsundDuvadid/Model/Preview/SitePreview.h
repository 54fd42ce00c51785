#pragma once


#include "Foundation/WriteEqual.h"
#include "Model/SitePart.h"
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace Ravelsund {

class SiteModel;
class DuvadidServer;
class EnvironmentCheck;

// The live preview of a window and its environment check: the site's
// development server and the check of the tools it needs, with the folder
// whose opening stopped for want of them. Made with the window's model and
// kept for its lifetime; the server stops when another folder opens. The
// preview and the check's views take it from the model (SiteModel::preview()).
class SitePreview : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SitePreview(SiteModel &model);
    ~SitePreview() override;

    // The window's development server and its check; made with the model,
    // kept for its lifetime. The server stops when another folder opens.
    DuvadidServer *duvadid() const { return m_duvadid; }
    EnvironmentCheck *environment() const { return m_environment; }
    // A request to show the window's environment check.
    bool showEnvironmentRequested() const { return m_showEnvironmentRequested; }
    void setShowEnvironmentRequested(bool value) { writeEqual(m_showEnvironmentRequested, value, &SitePreview::showEnvironmentRequestedChanged); }
    // The folder whose opening stopped because its schemas could not be
    // made (dependencies missing, Node too old or missing, a failed sync);
    // the window's check and its fixes look at it until the next opening,
    // and a successful sync there opens it.
    const std::optional<QString> &unpreparedSite() const { return m_unpreparedSite; }
    void setUnpreparedSite(std::optional<QString> value) { writeEqual(m_unpreparedSite, std::move(value), &SitePreview::unpreparedSiteChanged); }
    // The folder the window's check looks at: the unprepared one, else the
    // open site.
    std::optional<QString> checkedFolder() const;

signals:
    void showEnvironmentRequestedChanged();
    void unpreparedSiteChanged();

private:
    void setUpDuvadid();
    DuvadidServer *m_duvadid = nullptr;
    EnvironmentCheck *m_environment = nullptr;
    bool m_showEnvironmentRequested = false;
    std::optional<QString> m_unpreparedSite;

    template <class T> void writeEqual(T &slot, T value, void (SitePreview::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund

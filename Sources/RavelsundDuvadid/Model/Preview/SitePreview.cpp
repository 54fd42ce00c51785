#include "Model/Preview/SitePreview.h"

#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/SiteModel.h"

#include <QCoreApplication>

namespace Ravelsund {

SitePreview::SitePreview(SiteModel &model)
    : SitePart(model)
{
    setUpDuvadid();
}

SitePreview::~SitePreview() = default;

void SitePreview::setUpDuvadid()
{
    m_duvadid = new DuvadidServer(this);
    m_environment = new EnvironmentCheck(&m_model, this);
    // The install is one of the site's commands: it waits for the others
    // and names itself while it runs.
    m_duvadid->setCommandHooks({[this] { return m_model.commandRunningForSite(); },
                                [this](std::optional<QString> name) { m_model.setSiteCommand(std::move(name)); }});
    // No server outlives the application.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, m_duvadid, &DuvadidServer::shutdown);
    connect(&m_model, &SiteModel::rootChanged, this, [this] {
        // Another folder (or none): the server of the old one ends, and an
        // install for the new opening is asked for afresh.
        m_duvadid->forgetConsent();
        if (m_duvadid->siteRoot() && m_duvadid->siteRoot() != m_model.root())
            m_duvadid->stop();
    });
}

std::optional<QString> SitePreview::checkedFolder() const
{
    return m_unpreparedSite ? m_unpreparedSite : m_model.root();
}

} // namespace Ravelsund

#include "Model/SiteModel.h"

#include "Model/DuvadidServer.h"
#include "Model/EnvironmentCheck.h"

#include <QCoreApplication>

namespace Ravelsund {

void SiteModel::setUpDuvadid()
{
    m_duvadid = new DuvadidServer(this);
    m_environment = new EnvironmentCheck(this, this);
    // The install is one of the site's commands: it waits for the others
    // and names itself while it runs.
    m_duvadid->setCommandHooks({[this] { return commandRunningForSite(); },
                                [this](std::optional<QString> name) { setSiteCommand(std::move(name)); }});
    // No server outlives the application.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, m_duvadid, &DuvadidServer::shutdown);
    connect(this, &SiteModel::rootChanged, this, [this] {
        // Another folder (or none): the server of the old one ends, and an
        // install for the new opening is asked for afresh.
        m_duvadid->forgetConsent();
        if (m_duvadid->siteRoot() && m_duvadid->siteRoot() != m_root)
            m_duvadid->stop();
    });
}

} // namespace Ravelsund

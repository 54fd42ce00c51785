#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "SiteStructure/AstroID.h"
#include "SiteStructure/EntryLanguage.h"
#include "ProjectModel/SiteI18n.h"
#include "SiteStructure/SiteRoutes.h"

namespace Ravelsund {

QString SiteModel::entryLanguage() const
{
    // The site's own settings file first, then the Astro configuration.
    const SiteI18n *i18n = m_open->projectConfig.i18n ? &*m_open->projectConfig.i18n : nullptr;
    if (!i18n && m_open->routes && m_open->routes->settings().i18n)
        i18n = &*m_open->routes->settings().i18n;
    // Without locales: what the pages or the configuration say, else the
    // language the editor works in.
    const QString fallback = m_open->siteLanguage.value_or(EntryLanguage::desktop());
    if (!i18n)
        return fallback;
    QString id;
    const std::optional<QString> collection = selectedCollection();
    if (m_open->selectedEntry && collection && !isDataEntry()) {
        const QString prefix = source(*collection).base + u'/';
        if (m_open->selectedEntry->startsWith(prefix))
            id = AstroID::glob(m_open->selectedEntry->mid(prefix.size()), m_open->session->loadedData);
    }
    return EntryLanguage::of(*i18n, id, m_open->session->draft, fallback);
}

bool SiteModel::isMDXEntry() const
{
    return m_open->selectedEntry && !isDataEntry() && m_open->selectedEntry->endsWith(QStringLiteral(".mdx"), Qt::CaseInsensitive);
}

} // namespace Ravelsund

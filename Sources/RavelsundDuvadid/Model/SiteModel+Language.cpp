#include "Model/SiteModel.h"

#include "SiteStructure/AstroID.h"
#include "ProjectModel/SiteI18n.h"
#include "SiteStructure/SiteRoutes.h"

namespace Ravelsund {

QString SiteModel::entryLanguage() const
{
    const QString fallback = QStringLiteral("de");
    // The site's own settings file first, then the Astro configuration.
    const SiteI18n *i18n = m_projectConfig.i18n ? &*m_projectConfig.i18n : nullptr;
    if (!i18n && m_routes && m_routes->settings().i18n)
        i18n = &*m_routes->settings().i18n;
    if (!i18n)
        return fallback;
    QString id;
    const std::optional<QString> collection = selectedCollection();
    if (m_open->selectedEntry && collection && !isDataEntry()) {
        const QString prefix = source(*collection).base + u'/';
        if (m_open->selectedEntry->startsWith(prefix))
            id = AstroID::glob(m_open->selectedEntry->mid(prefix.size()), m_open->session->loadedData);
    }
    const QString language = i18n->language(id, m_open->session->draft, QStringLiteral("lang"));
    if (language.isEmpty())
        return fallback;
    // A locale's path may be any word ("english"); its codes name the language.
    if (const SiteI18n::Locale *locale = i18n->locale(language); locale && !locale->codes.isEmpty())
        return locale->codes.first();
    return language;
}

bool SiteModel::isMDXEntry() const
{
    return m_open->selectedEntry && !isDataEntry() && m_open->selectedEntry->endsWith(QStringLiteral(".mdx"), Qt::CaseInsensitive);
}

} // namespace Ravelsund

#include "SiteStructure/EntryLanguage.h"

#include "ProjectModel/SiteI18n.h"

#include <QLocale>

namespace Ravelsund::EntryLanguage {

QString desktop()
{
    const QLocale desktop = QLocale::system();
    if (desktop.language() == QLocale::C)
        return QStringLiteral("de");
    return desktop.bcp47Name();
}

QString of(const SiteI18n &i18n, const QString &id, const JSONValue::Object &data, const QString &fallback)
{
    const QString language = i18n.language(id, data, QStringLiteral("lang"));
    if (language.isEmpty())
        return fallback;
    // A locale's path may be any word ("english"); its codes name the language.
    if (const SiteI18n::Locale *locale = i18n.locale(language); locale && !locale->codes.isEmpty())
        return locale->codes.first();
    return language;
}

} // namespace Ravelsund::EntryLanguage

#include "Tooling/AstroRequirements.h"

#include <QDir>

namespace Ravelsund::AstroRequirements {

int schemaCount(const QString &siteRoot)
{
    const QStringList names = QDir(siteRoot + QLatin1String("/.astro/collections"))
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int count = 0;
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(".schema.json")))
            ++count;
    return count;
}

} // namespace Ravelsund::AstroRequirements

#include "Git/GeneratedPaths.h"

namespace Ravelsund::GeneratedPaths {

bool isGenerated(const QString &path)
{
    const auto within = [&path](QLatin1String folder) {
        return path.startsWith(folder) || path == QStringView(folder).chopped(1);
    };
    if (within(QLatin1String("node_modules/")) || within(QLatin1String("dist/")))
        return true;
    return within(QLatin1String(".astro/")) && !path.startsWith(QLatin1String(".astro/collections/"))
           && path != QLatin1String(".astro/collections");
}

} // namespace Ravelsund::GeneratedPaths

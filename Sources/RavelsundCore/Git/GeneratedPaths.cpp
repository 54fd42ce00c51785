#include "Git/GeneratedPaths.h"

namespace Ravelsund::GeneratedPaths {

namespace {

// The folder itself or anything inside it.
bool within(const QString &path, QLatin1String folder)
{
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/');
}

} // namespace

bool isGenerated(const QString &path)
{
    if (within(path, QLatin1String("node_modules")) || within(path, QLatin1String("dist")))
        return true;
    return within(path, QLatin1String(".astro")) && !within(path, QLatin1String(".astro/collections"));
}

} // namespace Ravelsund::GeneratedPaths

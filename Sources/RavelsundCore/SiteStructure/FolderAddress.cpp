#include "SiteStructure/FolderAddress.h"

#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/SiteRoutes.h"

namespace Ravelsund::FolderAddress {

std::optional<QString> ofEntry(const QString &relativePath, const QString &address)
{
    const QString key = SiteRoutes::key(address);
    if (EntryFolderPath::baseName(relativePath) == QLatin1String("index"))
        return key;
    const qsizetype slash = key.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    if (slash == 0)
        return QStringLiteral("/");
    return key.left(slash);
}

} // namespace Ravelsund::FolderAddress

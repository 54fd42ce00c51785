/*
 * Reads from disk what a new site can take from a component library and which packages a site
 * lists. The functions keep no state, so each call sees the files as they are then.
 */
#include "Setup/NewSiteLibrary.h"

#include "Components/ComponentParser.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Tooling/ComponentLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace Ravelsund::NewSiteLibrary {

std::vector<ComponentInfo> components(const QString &library)
{
    const QDir root(library);
    const QString folder = root.filePath(QStringLiteral("components"));
    if (!QFileInfo(folder).isDir())
        return {};
    std::vector<QString> paths;
    // Hidden files and folders are left out; the iterator does not list them
    // without QDir::Hidden.
    QDirIterator walk(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        // suffix() is the part after the last dot: "Card.test.astro" is taken, "Card.astro.bak" is
        // not.
        if (walk.fileInfo().suffix() != u"astro")
            continue;
        paths.push_back(root.relativeFilePath(file));
    }
    std::vector<ComponentInfo> result;
    // The directory walk promises no order, so the paths are sorted here through a list of indices
    // into them.
    for (const size_t index : TextOrder::localizedStandardOrder(paths)) {
        const std::optional<QString> text = SiteFiles::readUtf8(root.filePath(paths[index]));
        // A file that cannot be read as UTF-8 is left out, and the others are still offered.
        if (!text)
            continue;
        result.push_back(ComponentParser::parse(*text, paths[index]));
    }
    return result;
}

QSet<QString> packages(const QString &siteRoot)
{
    QSet<QString> names;
    for (const auto &[name, version] : ComponentLibrary::packageVersions(siteRoot))
        names.insert(name);
    return names;
}

QStringList installSpecs(const QStringList &packages, const QString &)
{
    return packages;
}

} // namespace Ravelsund::NewSiteLibrary

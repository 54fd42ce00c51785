#include "Model/SiteModel.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "Model/OpenSite.h"

#include "ProjectModel/EntryFolderPath.h"
#include "ProjectModel/ProjectFiles.h"

#include <QDir>
#include <QPointer>

namespace Ravelsund {

namespace {

// The nodes of a folder's sub-folders; none for a folder without any.
std::optional<std::vector<SidebarNode>> folderNodes(const EntryFolder &folder, const QString &collection)
{
    if (folder.folders.empty())
        return std::nullopt;
    std::vector<SidebarNode> nodes;
    for (const EntryFolder &sub : folder.folders) {
        const QStringList parts = sub.path.split(u'/', Qt::SkipEmptyParts);
        nodes.push_back({SidebarItem::inFolder(collection, sub.path), parts.isEmpty() ? QString() : parts.last(),
                         QStringLiteral("folder"), sub.count(), folderNodes(sub, collection)});
    }
    return nodes;
}

} // namespace

std::vector<SidebarNode> SiteModel::sidebarNodes() const
{
    std::vector<SidebarNode> nodes;
    for (const CollectionSchema &schema : *m_open->schemas) {
        const EntryFolder folder = tree(schema.name);
        nodes.push_back({SidebarItem::collection(schema.name), schema.name, QStringLiteral("tray.full"), folder.count(),
                         folderNodes(folder, schema.name)});
    }
    return nodes;
}

void SiteModel::showProjectFile(const QString &path)
{
    changeSelection([this, path] {
        const qsizetype slash = path.lastIndexOf(u'/');
        setSidebarSelection(SidebarItem::project(slash < 0 ? QString() : path.left(slash)));
        setSelectedFile(path);
    });
}

std::optional<QString> SiteModel::unsupportedReason(const QString &collection) const
{
    // Nothing outside the site is listed or written.
    if (std::optional<QString> outside = outsideReason(collection))
        return outside;
    const CollectionSource src = source(collection);
    switch (src.loader.kind) {
    case CollectionSource::Loader::Kind::File:
        if (DataFile::formatOfPath(src.loader.text))
            return std::nullopt;
        return tr("Die Einträge stehen in %1; dieses Dateiformat (eigener Parser im file()-Loader) kann die App nicht "
                  "bearbeiten.")
            .arg(src.loader.text);
    case CollectionSource::Loader::Kind::Other:
        // Say what is true: which loader reads the entries (Starlight's
        // docsLoader() reads Markdown too), and which ones the app edits.
        if (src.loader.text == QLatin1String("file"))
            return tr("Diese Collection lädt file() mit einem Pfad, den Ravelsund nicht lesen kann (kein fester Text "
                      "innerhalb der Website). Ravelsund bearbeitet Collections, die glob() oder file() lädt; diese "
                      "bleibt gesperrt.");
        if (src.loader.text == QLatin1String("eigener Loader"))
            return tr("Diese Collection lädt ein eigener Loader, der in der Content-Konfiguration steht. Ravelsund "
                      "bearbeitet Collections, die glob() oder file() lädt; diese bleibt gesperrt.");
        return tr("Diese Collection lädt der Loader „%1()“. Ravelsund bearbeitet Collections, die glob() oder file() "
                  "lädt; diese bleibt gesperrt.")
            .arg(src.loader.text);
    case CollectionSource::Loader::Kind::Glob:
        break;
    }
    const QStringList unsupported = src.unsupportedPatterns();
    if (unsupported.isEmpty())
        return std::nullopt;
    return tr("Das Muster %1 kann die App nicht sicher so auswerten wie Astro (z. B. +(…), {1..3}, verschachtelte {}). "
              "Damit die Liste nicht von der Website abweicht, bleibt die Collection gesperrt. Ein einfacheres Muster "
              "in content.config.ts schreiben, etwa **/*.{md,mdx}.")
        .arg(unsupported.join(QStringLiteral(", ")));
}

std::vector<EntryRef> SiteModel::visibleEntries() const
{
    const std::optional<QString> collection = selectedCollection();
    if (!collection)
        return {};
    if (isTrash()) {
        const auto trash = m_open->entries->find(trashCollection());
        return trash == m_open->entries->end() ? std::vector<EntryRef>() : trash->second;
    }
    const auto list = m_open->entries->find(*collection);
    if (list == m_open->entries->end())
        return {};
    const bool glob = source(*collection).loader.kind == CollectionSource::Loader::Kind::Glob;
    const QString folder = selectedFolder();
    std::vector<EntryRef> result;
    for (const EntryRef &entry : list->second) {
        const QString entryFolder =
            glob ? EntryFolderPath::folder(pathInCollection(entry), entry.relativePath) : QString();
        if (entryFolder == folder)
            result.push_back(entry);
    }
    return result;
}

std::optional<QString> SiteModel::duvadidPath() const
{
    if (std::optional<QString> url = selectedEntryURL())
        return url;
    if (!m_open->selectedFile)
        return std::nullopt;
    std::optional<QString> page = ProjectFiles::pageURL(*m_open->selectedFile);
    if (!page || page->contains(u'['))
        return std::nullopt;
    return page;
}

} // namespace Ravelsund

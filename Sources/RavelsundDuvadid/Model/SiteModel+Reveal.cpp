#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "Platform/Workspace.h"
#include "SiteStructure/MarkdownLinks.h"
#include "EntryDocuments/RelativeFiles.h"
#include "ProjectModel/EntryFolderPath.h"

#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

void SiteModel::reveal(const QString &path)
{
    // The collection whose base folder holds the path; the deepest base wins.
    std::optional<QString> collection;
    qsizetype longest = -1;
    for (const CollectionSchema &schema : *m_schemas) {
        const QString base = source(schema.name).base;
        if (path.startsWith(base + u'/') && base.size() > longest) {
            collection = schema.name;
            longest = base.size();
        }
    }
    if (!collection)
        return;
    const auto list = m_entries->find(*collection);
    if (list == m_entries->end())
        return;
    const auto entry = std::find_if(list->second.begin(), list->second.end(),
                                    [&](const EntryRef &e) { return e.relativePath == path; });
    if (entry == list->second.end())
        return;
    const QString folder = source(*collection).loader.kind == CollectionSource::Loader::Kind::Glob
        ? EntryFolderPath::folder(pathInCollection(*entry), entry->relativePath)
        : QString();
    const SidebarItem item =
        folder.isEmpty() ? SidebarItem::collection(*collection) : SidebarItem::inFolder(*collection, folder);
    // A selection change like the user's: edits of the open entry (typed
    // while a long operation ran) are saved first.
    changeSelection([this, item, path] {
        // The selection first: its change clears the entry selected before.
        setSidebarSelection(item);
        setSelectedEntry(path);
    });
}

void SiteModel::showInFinder()
{
    if (!m_root)
        return;
    QDir().mkpath(*m_root);
    Workspace::shared().revealFiles({QDir::cleanPath(*m_root)});
}

void SiteModel::revealSelectionInFinder(const std::optional<QString> &entry)
{
    const std::optional<QString> path = entry ? entry : m_open->selectedEntry;
    if (path && m_root) {
        // An entry of a shared data file shows its data file.
        const QString file = fileURL(*path);
        if (QFileInfo::exists(file)) {
            Workspace::shared().revealFiles({QDir::cleanPath(file)});
            return;
        }
    }
    const std::optional<QString> collection = selectedCollection();
    if (!collection || isTrash() || !m_root) {
        showInFinder();
        return;
    }
    QStringList parts{*m_root};
    for (const QString &part : {source(*collection).base, selectedFolder()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString folder = QDir::cleanPath(parts.join(u'/'));
    if (QFileInfo(folder).isDir())
        Workspace::shared().revealFiles({folder});
    else
        showInFinder();
}

} // namespace Ravelsund

/*
 * Turns a site path into a selection in the model, or into a file or folder for the file manager.
 * reveal finds the collection, then the entry in its list, then the sidebar item, and hands both
 * selections to the model as one change. The file manager methods fall back step by step from file
 * to collection folder to site folder.
 */
#include "Model/Lists/SiteReveal.h"
#include "Model/SiteModel.h"

#include "Platform/Workspace.h"
#include "SiteStructure/MarkdownLinks.h"
#include "EntryDocuments/RelativeFiles.h"
#include "ProjectModel/EntryFolderPath.h"

#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

SiteReveal::SiteReveal(SiteModel &model)
    : m_model(model)
{
}

void SiteReveal::reveal(const QString &path)
{
    // The collection whose base folder holds the path; the deepest base wins.
    std::optional<QString> collection;
    qsizetype longest = -1;
    for (const CollectionSchema &schema : m_model.schemas()) {
        const QString base = m_model.source(schema.name).base;
        // The added slash keeps base "src/blog" from claiming "src/blog-old/a.md". With bases
        // "src/content" (11) and "src/content/blog" (16), "src/content/blog/a.md" goes to the
        // second; of equal bases the first schema stays.
        if (path.startsWith(base + u'/') && base.size() > longest) {
            collection = schema.name;
            longest = base.size();
        }
    }
    if (!collection)
        return;
    const auto list = m_model.entries().find(*collection);
    if (list == m_model.entries().end())
        return;
    const auto entry = std::find_if(list->second.begin(), list->second.end(),
                                    [&](const EntryRef &e) { return e.relativePath == path; });
    if (entry == list->second.end())
        return;
    // Only glob collections have folder items here; for other loaders the empty folder selects the
    // collection itself.
    const QString folder = m_model.source(*collection).loader.kind == CollectionSource::Loader::Kind::Glob
        ? EntryFolderPath::folder(m_model.pathInCollection(*entry), entry->relativePath)
        : QString();
    const SidebarItem item =
        folder.isEmpty() ? SidebarItem::collection(*collection) : SidebarItem::inFolder(*collection, folder);
    // A selection change like the user's: edits of the open entry (typed
    // while a long operation ran) are saved first.
    m_model.changeSelection([&model = m_model, item, path] {
        // The selection first: its change clears the entry selected before.
        model.setSidebarSelection(item);
        model.setSelectedEntry(path);
    });
}

void SiteReveal::showInFinder()
{
    if (!m_model.root())
        return;
    // Creates the site folder if it is missing, so there is something to show.
    QDir().mkpath(*m_model.root());
    Workspace::shared().revealFiles({QDir::cleanPath(*m_model.root())});
}

void SiteReveal::revealSelectionInFinder(const std::optional<QString> &entry)
{
    const std::optional<QString> path = entry ? entry : m_model.selectedEntry();
    if (path && m_model.root()) {
        // An entry of a shared data file shows its data file.
        const QString file = m_model.fileURL(*path);
        // A missing file falls through to the collection's folder.
        if (QFileInfo::exists(file)) {
            Workspace::shared().revealFiles({QDir::cleanPath(file)});
            return;
        }
    }
    const std::optional<QString> collection = m_model.selectedCollection();
    if (!collection || m_model.isTrash() || !m_model.root()) {
        showInFinder();
        return;
    }
    // Empty parts are skipped: root "/s", base "src/blog" and folder "2024" give
    // "/s/src/blog/2024", without a folder "/s/src/blog".
    QStringList parts{*m_model.root()};
    for (const QString &part : {m_model.source(*collection).base, m_model.selectedFolder()}) {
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

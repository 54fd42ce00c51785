/*
 * Ties collection entries to the addresses the site serves them at, and from that finds the page
 * file above a folder and the entries whose address a page file takes over. Entries are matched to
 * routes through listedID, and one without an ID drops out. The two selection methods at the end
 * hand the sidebar's state to the general ones. Without shared routes the answers are empty.
 */
#include "Model/Preview/TrialBuild.h"

#include "Model/SiteModel.h"

#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/FolderAddress.h"
#include "SiteStructure/SiteRoutes.h"

#include <set>

namespace Ravelsund {

namespace {

// The identifier Astro gives a listed entry of a glob source: its path below
// the base folder, or its slug. Entries of other loaders, and files outside
// the base folder, have none.
std::optional<QString> listedID(const EntryRef &entry, const CollectionSource &source)
{
    if (source.loader.kind != CollectionSource::Loader::Kind::Glob)
        return std::nullopt;
    // The slash keeps sibling folders apart: with base "src/content/blog",
    // "src/content/blog/a/b.md" passes and leaves "a/b.md", while "src/content/blog-old/x.md"
    // fails.
    const QString prefix = source.base + u'/';
    if (!entry.relativePath.startsWith(prefix))
        return std::nullopt;
    std::map<QString, JSONValue> data;
    if (entry.slug)
        data.emplace(QStringLiteral("slug"), JSONValue(*entry.slug));
    return AstroID::glob(entry.relativePath.mid(prefix.size()), data);
}

} // namespace

TrialBuild::EntryURLs TrialBuild::entryURLsByFile(const std::optional<QString> &only) const
{
    EntryURLs urls;
    if (!m_model.sharedRoutes())
        return urls;
    for (const auto &[collection, list] : m_model.entries()) {
        if (collection == m_model.trashCollection() || (only && collection != *only))
            continue;
        const CollectionSource src = m_model.source(collection);
        for (const EntryRef &entry : list) {
            const std::optional<QString> id = listedID(entry, src);
            if (!id)
                continue;
            if (const std::optional<QString> url = m_model.routes()->urlOfEntry(collection, *id))
                urls.insert(entry.relativePath, *url);
        }
    }
    return urls;
}

std::optional<FolderPage> TrialBuild::folderPage(const QString &collection, const QString &folder,
                                                const std::optional<EntryURLs> &urls) const
{
    if (!m_model.sharedRoutes())
        return std::nullopt;
    // A caller asking about several folders can pass one map for all of them; otherwise the map is
    // computed here for this collection alone.
    const EntryURLs map = urls ? *urls : entryURLsByFile(collection);
    const auto list = m_model.entries().find(collection);
    if (list == m_model.entries().end())
        return std::nullopt;
    const bool glob = m_model.source(collection).loader.kind == CollectionSource::Loader::Kind::Glob;
    // A set, so equal addresses collapse: three entries below one address leave size 1, entries
    // below two addresses leave size 2 and give no page. Entries without an address have no say,
    // and a folder with none ends at size 0.
    std::set<QString> parents;
    for (const EntryRef &entry : list->second) {
        // Outside glob sources an entry counts as lying at the top level, so a named folder
        // matches none of them.
        const QString entryFolder = glob ? EntryFolderPath::folder(m_model.pathInCollection(entry), entry.relativePath) : QString();
        if (entryFolder != folder)
            continue;
        const auto url = map.constFind(entry.relativePath);
        if (url == map.constEnd())
            continue;
        if (const std::optional<QString> parent = FolderAddress::ofEntry(entry.relativePath, *url))
            parents.insert(*parent);
    }
    // Only when every member agrees on the address above it.
    if (parents.size() != 1)
        return std::nullopt;
    const QString address = *parents.begin();
    const std::optional<QString> file = m_model.routes()->pageFile(address);
    if (!file)
        return std::nullopt;
    return FolderPage{m_model.routes()->written(address), *file};
}

std::vector<ShadowedEntry> TrialBuild::shadowed(const QString &collection,
                                               const std::optional<std::vector<EntryRef>> &among) const
{
    std::vector<ShadowedEntry> result;
    if (!m_model.sharedRoutes())
        return result;
    // An empty list given stays an empty list; only a missing one falls back to the whole
    // collection. The pointer avoids copying either list.
    const std::vector<EntryRef> *candidates = among ? &*among : nullptr;
    if (!candidates) {
        const auto list = m_model.entries().find(collection);
        if (list == m_model.entries().end())
            return result;
        candidates = &list->second;
    }
    const CollectionSource src = m_model.source(collection);
    const QHash<QString, QString> &table = m_model.routes()->shadowedEntries();
    for (const EntryRef &entry : *candidates) {
        const std::optional<QString> id = listedID(entry, src);
        if (!id)
            continue;
        // The table's keys join collection and ID, as in "blog/a/b", so equal IDs in two
        // collections stay apart.
        const auto page = table.constFind(collection + u'/' + *id);
        if (page != table.constEnd())
            result.push_back({entry, *page});
    }
    return result;
}

std::optional<FolderPage> TrialBuild::selectedFolderPage() const
{
    const std::optional<QString> collection = m_model.selectedCollection();
    if (m_model.isTrash() || !collection)
        return std::nullopt;
    return folderPage(*collection, m_model.selectedFolder());
}

std::vector<ShadowedEntry> TrialBuild::shadowedInSelectedFolder() const
{
    const std::optional<QString> collection = m_model.selectedCollection();
    if (m_model.isTrash() || !collection)
        return {};
    // Passing the visible entries limits the answer to what the list shows, not the whole
    // collection.
    return shadowed(*collection, m_model.visibleEntries());
}

} // namespace Ravelsund

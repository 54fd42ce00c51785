#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Model/OpenSite.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Menus/MenuLinks.h"

#include "EntryDocuments/EntryReader.h"
#include "Foundation/PoolRun.h"
#include "Foundation/TextOrder.h"
#include "Model/Lists/EntryListSources.h"
#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoroFuture>

#include <algorithm>

namespace Ravelsund {

namespace {

// The order of a collection's list: by title, equal titles in reading order
// (which is path order).
bool listedBefore(const EntryRef &a, const EntryRef &b)
{
    if (TextOrder::localizedStandardLess(a.title, b.title))
        return true;
    if (TextOrder::localizedStandardLess(b.title, a.title))
        return false;
    return a.relativePath < b.relativePath;
}

bool isDraft(const SiteRoutes::Entry &entry)
{
    const auto draft = entry.data.find(QStringLiteral("draft"));
    return draft != entry.data.end() && draft->second.isBool() && draft->second.toBool();
}

// Whether the route map stays the same when one entry changes from old to
// new: the same identifier, address and draft state.
bool sameRoute(const SiteRoutes &routes, const SiteRoutes::Entry &old, const SiteRoutes::Entry &now)
{
    return old.collection == now.collection && old.id == now.id && isDraft(old) == isDraft(now)
        && routes.url(old) == routes.url(now);
}

// The media tables worked out anew from the kept sources after one entry
// was renewed (beside the window), and the entries' titles from the lists.
QCoro::Task<> renewMediaTables(SiteModel &model, std::shared_ptr<EntryListSources> kept)
{
    const int round = ++kept->mediaRound;
    model.media()->setMediaEntryTitles(EntryListSources::titles(model.entries()));
    // Named before the await (see runInPool).
    QFuture<std::pair<SiteMedia::MediaTable, SiteMedia::MediaTable>> tables =
        runInPool([media = kept->media(), base = model.sharedRoutes()->settings().base] {
            return std::make_pair(MediaLibrary::usage(media.first, base), MediaLibrary::altTexts(media.second, base));
        });
    std::pair<SiteMedia::MediaTable, SiteMedia::MediaTable> computed = co_await tables;
    // A later renewal or reading sets its own.
    if (kept->mediaRound != round)
        co_return;
    model.media()->setMediaUsage(std::move(computed.first));
    model.media()->setMediaAlts(std::move(computed.second));
}

} // namespace

std::optional<QString> SiteModel::collectionListing(const QString &id) const
{
    for (const auto &[name, list] : *m_open->entries) {
        if (name == trashCollection())
            continue;
        if (std::any_of(list.begin(), list.end(), [&](const EntryRef &e) { return e.relativePath == id; }))
            return name;
    }
    return std::nullopt;
}

bool SiteModel::renewDataFile(const QString &collection, const std::vector<DataEntry> &pairs)
{
    EntryListSources &kept = *m_open->listSources;
    std::vector<EntryRef> list;
    std::vector<EntryListSources::Source> renewed;
    for (const DataEntry &pair : pairs) {
        list.push_back(pair.ref);
        const JSONValue::Object *object = pair.entry.data.objectValue();
        auto [targets, mentions] = EntryMedia::named(pair.ref.relativePath, pair.entry.data, QString());
        renewed.push_back({pair.ref.relativePath,
                           {collection, pair.entry.id, object ? m_open->routes->placing(collection, *object) : JSONValue::Object()},
                           EntryListSources::keyList(m_open->routes->linkedKeys(pair.entry.data, QString())),
                           std::move(targets.second),
                           std::move(mentions.second)});
    }
    // The collection's sources lie side by side: they are replaced whole, in
    // place.
    std::vector<EntryListSources::Source> &all = kept.sources;
    const auto first = std::find_if(all.begin(), all.end(), [&](const EntryListSources::Source &source) {
        return source.route.collection == collection;
    });
    const auto last = std::find_if(first, all.end(), [&](const EntryListSources::Source &source) {
        return source.route.collection != collection;
    });
    all.insert(all.erase(first, last), std::make_move_iterator(renewed.begin()), std::make_move_iterator(renewed.end()));
    kept.index.clear();
    for (size_t i = 0; i < all.size(); ++i)
        kept.index.insert(all[i].path, i);

    EntryLists lists = *m_open->entries;
    lists[collection] = std::move(list);
    setEntries(std::move(lists));
    setRoutes(makeRoutes(kept));
    setBacklinks(kept.backlinks());
    refreshMenus();
    return true;
}

bool SiteModel::renewEntryFile(const QString &collection, const QString &id, const JSONValue &data, const QString &body)
{
    EntryListSources &kept = *m_open->listSources;
    const QString prefix = source(collection).base + u'/';
    const auto at = kept.index.constFind(id);
    const auto current = m_open->entries->find(collection);
    if (at == kept.index.constEnd() || !id.startsWith(prefix) || current == m_open->entries->end())
        return false;
    const std::vector<EntryRef> &listed = current->second;
    const auto old = std::find_if(listed.begin(), listed.end(), [&](const EntryRef &e) { return e.relativePath == id; });
    if (old == listed.end())
        return false;

    const JSONValue::Object *object = data.objectValue();
    const JSONValue::Object dataObject = object ? *object : JSONValue::Object();
    EntryListSources::Source &entry = kept.sources[*at];
    SiteRoutes::Entry route{collection, AstroID::glob(id.mid(prefix.size()), dataObject),
                            m_open->routes->placing(collection, dataObject)};
    QStringList keys = EntryListSources::keyList(m_open->routes->linkedKeys(data, body));
    const bool routesChanged = !sameRoute(*m_open->routes, entry.route, route);
    const bool linksChanged = keys != entry.linkedKeys;
    entry.route = std::move(route);
    entry.linkedKeys = std::move(keys);
    auto [targets, mentions] = EntryMedia::named(id, data, body);
    entry.mediaTargets = std::move(targets.second);
    entry.mediaMentions = std::move(mentions.second);

    const EntryRef ref = makeRef(collection, id, data, EntryFolderPath::baseName(id));
    if (*old != ref) {
        std::vector<EntryRef> list = listed;
        list.erase(list.begin() + (old - listed.begin()));
        list.insert(std::upper_bound(list.begin(), list.end(), ref, listedBefore), ref);
        EntryLists lists = *m_open->entries;
        lists[collection] = std::move(list);
        setEntries(std::move(lists));
    }
    if (routesChanged)
        setRoutes(makeRoutes(kept));
    if (linksChanged)
        setBacklinks(kept.backlinks());
    return true;
}

QCoro::Task<bool> SiteModel::updateSavedEntry(QString id, QString file)
{
    // (A Git working copy refreshes its Git state after this, without
    // reading the lists again.)
    if (!m_root || !m_open->routes || !m_open->listSources || !m_reader)
        co_return false;
    const std::shared_ptr<EntryListSources> kept = m_open->listSources;
    const std::optional<QString> collection = collectionListing(id);
    if (!collection)
        co_return false;
    const CollectionSource src = source(*collection);
    bool renewed = false;
    if (src.loader.kind == CollectionSource::Loader::Kind::File && src.loader.text == file) {
        // A shared data file: its collection is read again from the file.
        const std::vector<DataEntry> pairs = co_await dataEntries(*collection, file);
        // The state may have moved on while the file was read.
        renewed = m_open->listSources == kept && renewDataFile(*collection, pairs);
    } else if (src.loader.kind == CollectionSource::Loader::Kind::Glob && id == file) {
        // One file of a glob source: that file alone is read again.
        std::vector<EntryReader::File> files(1);
        files.front() = {id, fileURL(id)};
        const std::vector<EntryReader::Reading> readings = co_await m_reader->read(std::move(files));
        renewed = m_open->listSources == kept && readings.size() == 1
            && renewEntryFile(*collection, id, readings.front().data, readings.front().body);
    }
    if (renewed) {
        co_await renewMediaTables(*this, kept);
        co_await m_menuLinks->refreshMenuPlacements();
        m_validation->schedule();
    }
    co_return renewed;
}

} // namespace Ravelsund

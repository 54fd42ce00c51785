#include "Model/Media/SiteMedia.h"
#include "ProjectModel/ProjectFiles.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/EntryReader.h"
#include "SiteStructure/MarkdownLinks.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/TreeShape.h"
#include "Foundation/FileError.h"
#include "Foundation/ReturnFreeMemory.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Model/Lists/EntryDigests.h"
#include "Model/Lists/EntryListSources.h"
#include "Model/Lists/EntryListing.h"
#include "ProjectModel/EntryFolderPath.h"
#include "ProjectModel/Trash.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteLanguage.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace Ravelsund {

namespace {

// Glob entries read (and digested) at once: their readings (every body and
// all data) are the opening's largest passing memory, and two parts are held
// at once while one is digested and the next read.
constexpr size_t entriesPerPart = 500;

// The route map of the given entries, with the model's site, configuration
// and collection sources.
std::shared_ptr<const SiteRoutes> routesOf(const SiteModel &model, const std::vector<SiteRoutes::Entry> &entries)
{
    QSet<QString> customIDs;
    for (const auto &[name, src] : model.sources()) {
        if (src.customIDs)
            customIDs.insert(name);
    }
    return std::make_shared<const SiteRoutes>(model.root().value_or(QString()), model.projectConfig(), entries,
                                              std::nullopt, customIDs);
}

} // namespace

std::shared_ptr<const SiteRoutes> SiteModel::makeRoutes(const EntryListSources &sources) const
{
    std::vector<SiteRoutes::Entry> routeEntries;
    routeEntries.reserve(sources.sources.size());
    for (const EntryListSources::Source &source : sources.sources)
        routeEntries.push_back(source.route);
    return routesOf(*this, routeEntries);
}

void SiteModel::refreshMenus()
{
    std::vector<MenuRef> menus;
    for (const CollectionSchema &schema : *m_open->schemas) {
        if (source(schema.name).loader.kind == CollectionSource::Loader::Kind::Glob || !TreeShape::detect(schema.fields))
            continue;
        const auto list = m_open->entries->find(schema.name);
        if (list == m_open->entries->end())
            continue;
        for (const EntryRef &entry : list->second)
            menus.push_back({entry.relativePath, schema.name, entry.title});
    }
    setMenus(std::move(menus));
}

QCoro::Task<> SiteModel::reloadEntries()
{
    // A request while a reading runs joins the one waiting: that one begins
    // after this call, so it reads what the caller changed, and an older
    // reading never lands after a newer one.
    QCoro::Task<> reading = m_entryReadings.run([this] { return readEntries(); });
    co_await std::move(reading);
}

QCoro::Task<> SiteModel::readEntries()
{
    if (!m_root || !m_engine)
        co_return;
    // What the reading leaves free on its threads (the walk, the readings,
    // the comparisons) goes back to the system once it ended, on a pool
    // thread: else glibc keeps it in the threads' arenas, and opening the
    // site again and again grows the process. Declared first, so it runs
    // after every other value of the reading is gone.
    const auto freeMemory = qScopeGuard([] { QThreadPool::globalInstance()->start(&returnFreeMemory); });
    // What this reading is for: when another site or other schemas are
    // shown by the time it ends, its lists are not applied.
    const quint64 readSite = siteIdentity();
    const SiteMode readMode = m_mode;
    const std::shared_ptr<const Schemas> readSchemas = m_open->schemas;
    const std::optional<QString> readRoot = m_root;
    const auto outdated = [this, readSite, readRoot, readMode, readSchemas] {
        return !isOpenSite(readSite) || m_root != readRoot || m_mode != readMode || m_open->schemas != readSchemas;
    };
    // The site as values: the walks, the route map and the back-links are
    // made from these on the pool's threads, and the GUI thread only applies
    // the result.
    EntryListing::Site site;
    site.root = *m_root;
    site.workRoot = m_workRoot;
    site.mode = m_mode;
    site.config = m_open->projectConfig;
    site.unpublished = m_git->unpublished();
    for (const auto &[name, src] : m_open->sources) {
        if (src.customIDs)
            site.customIDs.insert(name);
    }
    const std::shared_ptr<const Schemas> schemas = m_open->schemas;
    std::vector<EntryListing::Collection> collections;
    for (const CollectionSchema &schema : *schemas)
        collections.push_back({schema.name, source(schema.name), outsideReason(schema.name).has_value()});

    // The project tree and the media are scanned meanwhile on pool threads.
    QFuture<ProjectFiles::Folder> projectTree = QtConcurrent::run(&SiteProjectFiles::scanProjectTree, site.root);
    QFuture<SiteMedia::MediaFiles> mediaScan = QtConcurrent::run(&MediaLibrary::scan, site.root, m_open->projectConfig.media.exclude);
    QFuture<std::optional<QString>> languageScan = QtConcurrent::run(&SiteLanguage::find, site.root);
    QFuture<std::vector<std::vector<EntryReader::File>>> walking =
        QtConcurrent::run(&EntryListing::globFiles, site, collections);
    std::vector<std::vector<EntryReader::File>> globFiles = co_await walking;
    // The digests below are the open site's: not taken for a reading of
    // another.
    if (outdated())
        co_return;

    // What the last reading of this site digested is taken for this one, and
    // what this one digests replaces it once it is applied.
    std::shared_ptr<EntryDigests> known = std::exchange(m_open->entryDigests, nullptr);
    const auto digested = std::make_shared<EntryDigests>();
    // When every input of the last reading is as it was and the model still
    // holds what that reading gave, the lists, the route map, the back-links
    // and the media tables stay as they are: nothing is digested or built.
    // Until a change shows, the glob parts read are only noted (pending);
    // the first change digests them, and all that follows as usual.
    const std::optional<EntryListing::Basis> *const basis = known ? &known->basis() : nullptr;
    const auto heldByModel = [this, &known] {
        const std::optional<EntryListing::Basis> &last = known->basis();
        return last && last->lists == m_open->entries && last->routes == m_open->routes && last->sources == m_open->listSources;
    };
    bool unchanged = basis && *basis && heldByModel() && (*basis)->site == site && (*basis)->collections == collections;
    struct PendingPart
    {
        size_t collection;
        QString context;
        std::vector<EntryReader::File> files;
        std::vector<quint64> versions;
    };
    std::vector<PendingPart> pending;
    qsizetype pendingFiles = 0;

    std::vector<EntryListing::Read> reads(collections.size());
    // Digests one part on the pool's threads (readings of none of its files:
    // every digest is kept from the last reading). Its digests are added to
    // its collection's, in path order, when it is finished: meanwhile the
    // next part is read.
    using Digests = std::vector<EntryListing::Digest>;
    const auto startDigest = [&](size_t c, QString context, std::vector<EntryReader::File> part,
                                 EntryReader::Changed changed) {
        return QtConcurrent::run([site, collection = collections[c], context = std::move(context),
                                  part = std::move(part), changed = std::move(changed), known, digested]() mutable {
            Digests digests = EntryListing::digest(site, collection, part, std::move(changed.readings),
                                                   changed.versions, known.get());
            digested->keep(part, changed.versions, context, digests);
            return digests;
        });
    };
    std::optional<std::pair<size_t, QFuture<Digests>>> digesting;
    const auto finishDigest = [&]() -> QCoro::Task<> {
        if (!digesting)
            co_return;
        const size_t c = digesting->first;
        QFuture<Digests> future = std::move(digesting->second);
        digesting.reset();
        Digests digests = co_await future;
        std::move(digests.begin(), digests.end(), std::back_inserter(reads[c].digests));
    };
    const auto digestPending = [&]() -> QCoro::Task<> {
        unchanged = false;
        for (PendingPart &part : pending) {
            EntryReader::Changed changed;
            changed.readings.resize(part.files.size());
            changed.versions = std::move(part.versions);
            digesting.emplace(part.collection, startDigest(part.collection, std::move(part.context),
                                                           std::move(part.files), std::move(changed)));
            QCoro::Task<> finishing = finishDigest();
            co_await std::move(finishing);
        }
        std::vector<PendingPart>().swap(pending);
    };

    for (size_t c = 0; c < collections.size(); ++c) {
        const EntryListing::Collection &collection = collections[c];
        m_siteOpening->checkCancelled();
        m_siteOpening->setStep(tr("Lese die Einträge: %1 …").arg(collection.name));
        // Nothing outside the site is listed or read.
        if (collection.outside)
            continue;
        switch (collection.source.loader.kind) {
        case CollectionSource::Loader::Kind::Other:
            break;
        case CollectionSource::Loader::Kind::File: {
            // Held in a variable: g++ 12 mishandles a co_await in a range-for.
            std::vector<DataEntry> pairs = co_await dataEntries(collection.name, collection.source.loader.text);
            for (DataEntry &pair : pairs)
                reads[c].dataEntries.emplace_back(std::move(pair.ref), std::move(pair.entry));
            break;
        }
        case CollectionSource::Loader::Kind::Glob: {
            // Read a part at a time, each part digested on the pool's threads
            // while the next is read: the readings (bodies and all data) of
            // two parts are held at once, not those of the whole site.
            // One file that cannot be read (broken front matter, no UTF-8…)
            // is listed with its reason; the others open as usual.
            // An entry whose file is unchanged since the last reading keeps
            // its digest: it is neither unpacked nor digested again.
            const std::vector<EntryReader::File> &files = globFiles[c];
            const QString context = EntryDigests::context(site, collection);
            reads[c].digests.reserve(files.size());
            for (size_t start = 0; start < files.size(); start += entriesPerPart) {
                std::vector<EntryReader::File> part(files.begin() + qsizetype(start),
                                                    files.begin() + qsizetype(std::min(files.size(), start + entriesPerPart)));
                QCoro::Task<EntryReader::Changed> reading =
                    m_reader->readChanged(part, known ? known->versions(part, context) : std::vector<quint64>(),
                                          [this] { m_siteOpening->checkCancelled(); }, EntryReader::Unreadable::list,
                                          qsizetype(files.size()));
                EntryReader::Changed changed = co_await std::move(reading);
                if (unchanged) {
                    const bool partUnchanged =
                        std::none_of(changed.readings.begin(), changed.readings.end(),
                                     [](const std::optional<EntryReader::Reading> &r) { return r.has_value(); })
                        && std::find(changed.versions.begin(), changed.versions.end(), 0) == changed.versions.end();
                    if (partUnchanged) {
                        pendingFiles += qsizetype(part.size());
                        pending.push_back({c, context, std::move(part), std::move(changed.versions)});
                        continue;
                    }
                    QCoro::Task<> before = digestPending();
                    co_await std::move(before);
                }
                // The part before is digested while this one was read.
                QCoro::Task<> before = finishDigest();
                co_await std::move(before);
                digesting.emplace(c, startDigest(c, context, std::move(part), std::move(changed)));
            }
            std::vector<EntryReader::File>().swap(globFiles[c]);
            break;
        }
        }
    }

    {
        QCoro::Task<> last = finishDigest();
        co_await std::move(last);
    }

    // The project trash is listed in a Git working copy only.
    std::optional<std::vector<EntryRef>> trash;
    if (m_mode == SiteMode::Git) {
        trash.emplace();
        for (const QString &path : Trash::entries(site.root)) {
            const std::optional<QString> absolute = SiteFiles::resolveInside(site.root, path);
            if (!absolute)
                continue;
            const std::optional<QString> text = SiteFiles::readUtf8(*absolute);
            if (!text)
                throw FileError(tr("%1 lässt sich nicht als UTF-8-Text lesen").arg(path));
            const JSONValue data = co_await readEntry(*text, path);
            trash->push_back(makeRef(trashCollection(), path, data, QFileInfo(path).fileName()));
        }
        EntryListing::sortByTitle(*trash);
    }

    std::optional<QString> siteLanguage = co_await languageScan;

    // Every glob file unchanged, none gone, the data files' entries and the
    // trash as they were: the route map (the site's pages and settings may
    // have changed) decides whether the last result stays.
    if (unchanged) {
        const EntryListing::Basis &last = **basis;
        unchanged = pendingFiles == known->size() && last.trash == trash && last.dataEntries.size() == reads.size();
        for (size_t c = 0; unchanged && c < reads.size(); ++c)
            unchanged = last.dataEntries[c] == reads[c].dataEntries;
    }
    std::optional<std::map<QString, QStringList>> keptRouteFiles;
    if (unchanged) {
        QFuture<std::optional<std::map<QString, QStringList>>> comparing = QtConcurrent::run([&] {
            // The route entries in the order the lists are built in.
            std::vector<SiteRoutes::Entry> entries;
            entries.reserve(size_t(pendingFiles));
            auto part = pending.begin();
            for (size_t c = 0; c < collections.size(); ++c) {
                for (; part != pending.end() && part->collection == c; ++part) {
                    for (size_t i = 0; i < part->files.size(); ++i) {
                        const EntryListing::Digest *kept =
                            known->find(part->files[i].absolute, part->versions[i], part->context);
                        if (!kept)
                            return std::optional<std::map<QString, QStringList>>();
                        entries.push_back(kept->route);
                    }
                }
                for (const auto &[row, entry] : reads[c].dataEntries) {
                    const JSONValue::Object *object = entry.data.objectValue();
                    entries.push_back({collections[c].name, entry.id, object ? *object : JSONValue::Object()});
                }
            }
            if (!EntryListing::sameRoutes(site, entries, *(*basis)->routes))
                return std::optional<std::map<QString, QStringList>>();
            QStringList names;
            for (const EntryListing::Collection &collection : collections)
                names << collection.name;
            return std::optional(ProjectConfig::routeFiles(site.root, names));
        });
        keptRouteFiles = co_await comparing;
        m_siteOpening->checkCancelled();
        // (a save may have renewed the lists meanwhile)
        unchanged = keptRouteFiles && heldByModel();
    }
    if (unchanged) {
        if (outdated())
            co_return;
        m_open->entryDigests = known;
        m_open->siteLanguage = std::move(siteLanguage);
        setCollectionRouteFiles(std::move(*keptRouteFiles));
        // Announced as after every reading: what shows the route map looks
        // at the site anew, as it would after a rebuilt one.
        setRoutes(m_open->routes);
    } else {
        if (!pending.empty()) {
            QCoro::Task<> rest = digestPending();
            co_await std::move(rest);
        }
        // What this reading is made from, kept with its digests.
        EntryListing::Basis made{site, collections, {}, trash, {}, {}, {}};
        made.dataEntries.reserve(reads.size());
        for (const EntryListing::Read &read : reads)
            made.dataEntries.push_back(read.dataEntries);
        QFuture<EntryListing::Result> building = QtConcurrent::run(
            [site, collections, reads = std::move(reads), trash = std::move(trash)]() mutable {
                return EntryListing::build(site, collections, std::move(reads), std::move(trash));
            });
        EntryListing::Result result = co_await building;
        m_siteOpening->checkCancelled();
        if (outdated())
            co_return;

        // One step: the lists, the route map and what derives from them.
        // What the last reading gave (its lists, route map, sources and
        // digests) is let go on a pool thread: freeing every entry's data
        // takes a while on large sites.
        std::shared_ptr<const EntryLists> oldLists = m_open->entries;
        std::shared_ptr<const SiteRoutes> oldRoutes = m_open->routes;
        m_open->siteLanguage = std::move(siteLanguage);
        setEntries(std::move(result.lists));
        setRoutes(std::move(result.routes));
        setCollectionRouteFiles(std::move(result.collectionRouteFiles));
        setBacklinks(std::move(result.backlinks));
        if (m_open->listSources)
            ++m_open->listSources->mediaRound;
        std::shared_ptr<EntryListSources> oldSources = std::exchange(m_open->listSources, std::move(result.sources));
        made.lists = m_open->entries;
        made.routes = m_open->routes;
        made.sources = m_open->listSources;
        digested->setBasis(std::move(made));
        m_open->entryDigests = digested;
        QThreadPool::globalInstance()->start([known = std::move(known), oldLists = std::move(oldLists),
                                              oldRoutes = std::move(oldRoutes),
                                              oldSources = std::move(oldSources)]() mutable {
            known.reset();
            oldLists.reset();
            oldRoutes.reset();
            oldSources.reset();
        });
        // The site's media tables.
        m_media->setMediaUsage(std::move(result.mediaUsage));
        m_media->setMediaAlts(std::move(result.mediaAlts));
        m_media->setMediaEntryTitles(std::move(result.entryTitles));
    }

    refreshMenus();
    co_await m_menuLinks->refreshMenuPlacements();

    m_validation->schedule();
    ProjectFiles::Folder tree = co_await projectTree;
    if (outdated())
        co_return;
    m_projectFiles->applyProjectTree(std::move(tree));

    // The site's media files.
    SiteMedia::MediaFiles mediaFiles = co_await mediaScan;
    if (outdated())
        co_return;
    m_media->setMediaFiles(std::move(mediaFiles));
    if (m_open->selectedMedia && std::none_of(m_open->mediaFiles.begin(), m_open->mediaFiles.end(),
                                        [&](const MediaLibrary::File &file) { return file.path == *m_open->selectedMedia; }))
        m_media->setSelectedMedia(std::nullopt);

    if (m_open->sidebarSelection && m_open->sidebarSelection->kind == SidebarItem::Kind::Folder
        && !folders(m_open->sidebarSelection->name).contains(m_open->sidebarSelection->folder))
        setSidebarSelection(SidebarItem::collection(m_open->sidebarSelection->name));
}

} // namespace Ravelsund

#include "Model/SiteModel.h"

#include "EntryDocuments/EntryReader.h"
#include "EntryDocuments/MarkdownLinks.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/TreeShape.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Model/EntryListSources.h"
#include "ProjectModel/EntryFolderPath.h"
#include "ProjectModel/Trash.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <set>
#include <utility>

namespace Ravelsund {

namespace {

// What one entry contributes to back-links: its path, data and body. Data
// that is an object travels in the entry's route-map entry instead (moved
// there, not copied), and its body as the targets of the body's links.
struct LinkSource
{
    QString path;
    JSONValue data;
    QString body;
    bool dataInRoute = false;
    QStringList bodyLinks;
};

void sortByTitle(std::vector<EntryRef> &list)
{
    std::vector<QString> titles;
    titles.reserve(list.size());
    for (const EntryRef &entry : list)
        titles.push_back(entry.title);
    std::vector<EntryRef> sorted;
    sorted.reserve(list.size());
    for (const size_t i : TextOrder::localizedStandardOrder(titles))
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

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
    for (const CollectionSchema &schema : *m_schemas) {
        if (source(schema.name).loader.kind == CollectionSource::Loader::Kind::Glob || !TreeShape::detect(schema.fields))
            continue;
        const auto list = m_entries->find(schema.name);
        if (list == m_entries->end())
            continue;
        for (const EntryRef &entry : list->second)
            menus.push_back({entry.relativePath, schema.name, entry.title});
    }
    setMenus(std::move(menus));
}

QCoro::Task<> SiteModel::reloadEntries()
{
    if (!m_root || !m_engine)
        co_return;
    const QString root = *m_root;
    const std::shared_ptr<const Schemas> schemas = m_schemas;
    // The project tree and the media are scanned meanwhile on pool threads.
    QFuture<ProjectFiles::Folder> projectTree = QtConcurrent::run(&SiteModel::scanProjectTree, root);
    QFuture<MediaFiles> mediaScan = QtConcurrent::run(&MediaLibrary::scan, root, m_projectConfig.media.exclude);

    EntryLists lists;
    std::vector<SiteRoutes::Entry> routeEntries;
    std::vector<LinkSource> linkSources;

    for (const CollectionSchema &schema : *schemas) {
        const QString name = schema.name;
        checkCancelled();
        setOpeningStep(tr("Lese die Einträge: %1 …").arg(name));
        const CollectionSource src = source(name);
        std::vector<EntryRef> &list = lists[name];
        // Nothing outside the site is listed or read.
        if (outsideReason(name))
            continue;

        switch (src.loader.kind) {
        case CollectionSource::Loader::Kind::Other:
            break;
        case CollectionSource::Loader::Kind::File: {
            const std::vector<DataEntry> pairs = co_await dataEntries(name, src.loader.text);
            for (const DataEntry &pair : pairs) {
                list.push_back(pair.ref);
                const JSONValue::Object *object = pair.entry.data.objectValue();
                routeEntries.push_back({name, pair.entry.id, object ? *object : JSONValue::Object()});
            }
            for (const DataEntry &pair : pairs)
                linkSources.push_back({pair.ref.relativePath, pair.entry.data, QString()});
            break;
        }
        case CollectionSource::Loader::Kind::Glob: {
            // Every file below the base folder the source accepts, under the
            // site folder and the legacy work copy, each path once.
            std::set<QString> found;
            std::vector<std::pair<QString, QString>> folders{{root, root}};
            if (m_workRoot)
                folders.emplace_back(*m_workRoot, *m_workRoot);
            for (const auto &[top, confine] : folders) {
                const QString base = QDir::cleanPath(QDir(top).filePath(src.base));
                if (!QFileInfo(base).isDir())
                    continue;
                SiteFiles::walkFiles(confine, base, [&](const QString &relative, const QString &) {
                    if (src.matches(relative))
                        found.insert(src.base + u'/' + relative);
                });
            }
            std::vector<EntryReader::File> files;
            files.reserve(found.size());
            for (const QString &path : found)
                files.push_back({path, fileURL(path)});
            // One file that cannot be read (broken front matter, no UTF-8…)
            // is listed with its reason; the others open as usual.
            std::vector<EntryReader::Reading> readings =
                co_await m_reader->read(files, [this] { checkCancelled(); }, EntryReader::Unreadable::list);

            list.reserve(files.size());
            const qsizetype prefix = src.base.size() + 1;
            for (size_t i = 0; i < files.size(); ++i) {
                const QString &path = files[i].path;
                EntryReader::Reading &reading = readings[i];
                list.push_back(makeRef(name, path, reading.data, EntryFolderPath::baseName(path)));
                if (reading.unreadable) {
                    list.back().title = tr("%1 (nicht lesbar)").arg(EntryFolderPath::baseName(path));
                    list.back().unreadable = reading.unreadable;
                }
                // The data moves on: into the route map when it is an object
                // (back-links read it there), else into the link sources.
                if (JSONValue::Object *object = reading.data.objectValue()) {
                    QString id = AstroID::glob(path.mid(prefix), *object);
                    routeEntries.push_back({name, std::move(id), std::move(*object)});
                    linkSources.push_back({path, JSONValue(), std::move(reading.body), true, std::move(reading.bodyLinks)});
                } else {
                    routeEntries.push_back({name, AstroID::glob(path.mid(prefix)), JSONValue::Object()});
                    linkSources.push_back({path, std::move(reading.data), std::move(reading.body), false, {}});
                }
            }
            sortByTitle(list);
            break;
        }
        }
    }

    // The project trash is listed in a Git working copy only.
    if (m_mode == SiteMode::Git) {
        std::vector<EntryRef> &trash = lists[trashCollection()];
        for (const QString &path : Trash::entries(root)) {
            const std::optional<QString> absolute = SiteFiles::resolveInside(root, path);
            if (!absolute)
                continue;
            const std::optional<QString> text = SiteFiles::readUtf8(*absolute);
            if (!text)
                throw FileError(tr("%1 lässt sich nicht als UTF-8-Text lesen").arg(path));
            const JSONValue data = co_await readEntry(*text, path);
            trash.push_back(makeRef(trashCollection(), path, data, QFileInfo(path).fileName()));
        }
        sortByTitle(trash);
    }

    setEntries(std::move(lists));

    // Route entries and link sources were gathered side by side, entry by
    // entry; both are kept for renewing one saved entry later. The route map
    // is built from the gathered entries before they move there.
    const size_t sourceCount = std::min(linkSources.size(), routeEntries.size());
    routeEntries.resize(sourceCount);
    const std::shared_ptr<const SiteRoutes> routes = routesOf(*this, routeEntries);
    auto kept = std::make_shared<EntryListSources>();
    kept->sources.reserve(sourceCount);
    for (size_t i = 0; i < sourceCount; ++i)
        kept->add({linkSources[i].path, std::move(routeEntries[i]), {}});
    setRoutes(routes);

    QStringList names;
    for (const CollectionSchema &schema : *schemas)
        names << schema.name;
    setCollectionRouteFiles(ProjectConfig::routeFiles(root, names));

    // Every entry's links on its own, side by side on the pool's threads: the
    // route map is only read.
    // The media each entry names (targets and mentions) are worked out on
    // the same threads.
    std::vector<MediaLibrary::EntryTargets> mediaTargets(sourceCount);
    std::vector<MediaLibrary::EntryMentions> mediaMentions(sourceCount);
    EntryListSources::Source *const first = kept->sources.data();
    QtConcurrent::blockingMap(kept->sources, [&](EntryListSources::Source &source) {
        const size_t i = size_t(&source - first);
        LinkSource &links = linkSources[i];
        source.linkedKeys = links.dataInRoute ? routes->linkedKeys(source.route.data, links.bodyLinks)
                                              : routes->linkedKeys(links.data, links.body);
        const JSONValue data = links.dataInRoute ? JSONValue(source.route.data) : links.data;
        std::vector<MediaLibrary::Mention> mentions = MediaLibrary::mentions(links.body);
        for (MediaLibrary::Mention &mention : MediaLibrary::mentions(data))
            mentions.push_back(std::move(mention));
        QStringList targets;
        if (links.dataInRoute) {
            targets = links.bodyLinks;
        } else {
            for (const MarkdownLink &link : MarkdownLinks::extract(links.body))
                targets << link.target;
        }
        targets << MediaLibrary::strings(data);
        for (const MediaLibrary::Mention &mention : mentions)
            targets << mention.target;
        mediaTargets[i] = {links.path, std::move(targets)};
        mediaMentions[i] = {links.path, std::move(mentions)};
        links.body.clear();
    });
    const QString base = routes->settings().base;
    QFuture<std::pair<MediaTable, MediaTable>> mediaTables =
        QtConcurrent::run([targets = std::move(mediaTargets), mentions = std::move(mediaMentions), base] {
            return std::make_pair(MediaLibrary::usage(targets, base), MediaLibrary::altTexts(mentions, base));
        });
    setBacklinks(kept->backlinks());
    // The sources of the last reading are let go on a pool thread: freeing
    // every entry's data takes the GUI thread a while on large sites.
    QThreadPool::globalInstance()->start(
        [old = std::exchange(m_listSources, std::move(kept))]() mutable { old.reset(); });

    refreshMenus();
    co_await refreshMenuPlacements();

    scheduleValidation();
    applyProjectTree(co_await projectTree);

    // The site's media state.
    std::map<QString, QString> titles;
    for (const auto &[name, list] : *m_entries) {
        for (const EntryRef &entry : list)
            titles.emplace(entry.relativePath, entry.title);
    }
    auto [usage, alts] = co_await mediaTables;
    setMediaUsage(std::move(usage));
    setMediaAlts(std::move(alts));
    setMediaEntryTitles(std::move(titles));
    setMediaFiles(co_await mediaScan);
    if (m_selectedMedia && std::none_of(m_mediaFiles.begin(), m_mediaFiles.end(),
                                        [&](const MediaLibrary::File &file) { return file.path == *m_selectedMedia; }))
        setSelectedMedia(std::nullopt);

    if (m_sidebarSelection && m_sidebarSelection->kind == SidebarItem::Kind::Folder
        && !folders(m_sidebarSelection->name).contains(m_sidebarSelection->folder))
        setSidebarSelection(SidebarItem::collection(m_sidebarSelection->name));
}

} // namespace Ravelsund

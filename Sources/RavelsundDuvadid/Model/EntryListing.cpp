#include "Model/EntryListing.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Media/EntryMedia.h"
#include "Media/MediaLibrary.h"
#include "Model/EntryListSources.h"
#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/MarkdownLinks.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent/QtConcurrentMap>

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

// The file part of an entry path: "data/menus.json#main" is an entry of a
// data file, "blog/c#-tipps.md" a file whose name holds a "#".
QString filePart(const QString &path)
{
    for (qsizetype at = path.indexOf(u'#'); at >= 0; at = path.indexOf(u'#', at + 1)) {
        if (DataFile::formatOfPath(path.left(at)))
            return path.left(at);
    }
    return path;
}

} // namespace

EntryRef EntryListing::ref(const QString &collection, const QString &path, const JSONValue &data,
                           const QString &fallbackTitle, bool changed)
{
    static const QStringList languages = QLocale::system().uiLanguages();
    EntryRef ref;
    ref.collection = collection;
    ref.relativePath = path;
    ref.title = data.displayTitle(languages).value_or(fallbackTitle);
    if (const JSONValue::Object *object = data.objectValue()) {
        const auto slug = object->find(QStringLiteral("slug"));
        if (slug != object->end() && slug->second.stringValue())
            ref.slug = *slug->second.stringValue();
    }
    ref.changed = changed;
    return ref;
}

void EntryListing::sortByTitle(std::vector<EntryRef> &list)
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

std::vector<std::vector<EntryReader::File>> EntryListing::globFiles(const Site &site,
                                                                    const std::vector<Collection> &collections)
{
    std::vector<std::vector<EntryReader::File>> result(collections.size());
    std::vector<QString> tops{site.root};
    if (site.workRoot)
        tops.push_back(*site.workRoot);
    for (size_t c = 0; c < collections.size(); ++c) {
        const Collection &collection = collections[c];
        const CollectionSource &src = collection.source;
        if (collection.outside || src.loader.kind != CollectionSource::Loader::Kind::Glob)
            continue;
        std::set<QString> found;
        for (const QString &top : tops) {
            const QString base = QDir::cleanPath(QDir(top).filePath(src.base));
            if (!QFileInfo(base).isDir())
                continue;
            SiteFiles::walkFiles(top, base, [&](const QString &relative, const QString &) {
                if (src.matches(relative))
                    found.insert(src.base + u'/' + relative);
            });
        }
        // A file the work copy holds is read from there.
        std::vector<EntryReader::File> &files = result[c];
        files.reserve(found.size());
        for (const QString &path : found) {
            QString absolute;
            if (site.workRoot) {
                const QString copy = QDir(*site.workRoot).filePath(path);
                if (QFileInfo::exists(copy))
                    absolute = copy;
            }
            if (absolute.isEmpty())
                absolute = QDir(site.root).filePath(path);
            files.push_back({path, absolute});
        }
    }
    return result;
}

EntryListing::Result EntryListing::build(const Site &site, const std::vector<Collection> &collections,
                                         std::vector<Read> reads, std::optional<std::vector<EntryRef>> trash)
{
    Result result;
    std::vector<SiteRoutes::Entry> routeEntries;
    std::vector<LinkSource> linkSources;
    const auto changed = [&site](const QString &path) {
        return site.mode == SiteMode::Git && site.unpublished.contains(filePart(path));
    };

    for (size_t c = 0; c < collections.size() && c < reads.size(); ++c) {
        const Collection &collection = collections[c];
        const QString &name = collection.name;
        std::vector<EntryRef> &list = result.lists[name];
        if (collection.outside)
            continue;
        Read &read = reads[c];
        switch (collection.source.loader.kind) {
        case CollectionSource::Loader::Kind::Other:
            break;
        case CollectionSource::Loader::Kind::File:
            for (auto &[row, entry] : read.dataEntries) {
                list.push_back(row);
                const JSONValue::Object *object = entry.data.objectValue();
                routeEntries.push_back({name, entry.id, object ? *object : JSONValue::Object()});
                linkSources.push_back({row.relativePath, std::move(entry.data), QString()});
            }
            break;
        case CollectionSource::Loader::Kind::Glob: {
            list.reserve(read.files.size());
            const qsizetype prefix = collection.source.base.size() + 1;
            for (size_t i = 0; i < read.files.size() && i < read.readings.size(); ++i) {
                const QString &path = read.files[i].path;
                EntryReader::Reading &reading = read.readings[i];
                list.push_back(ref(name, path, reading.data, EntryFolderPath::baseName(path), changed(path)));
                if (reading.unreadable) {
                    list.back().title = QCoreApplication::translate("Ravelsund::SiteModel", "%1 (nicht lesbar)")
                                            .arg(EntryFolderPath::baseName(path));
                    list.back().unreadable = reading.unreadable;
                }
                // The data moves on: into the route map when it is an object
                // (back-links read it there), else into the link sources.
                if (JSONValue::Object *object = reading.data.objectValue()) {
                    QString id = AstroID::glob(path.mid(prefix), *object);
                    routeEntries.push_back({name, std::move(id), std::move(*object)});
                    linkSources.push_back(
                        {path, JSONValue(), std::move(reading.body), true, std::move(reading.bodyLinks)});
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
    if (trash)
        result.lists[QStringLiteral("__papierkorb")] = std::move(*trash);

    // Route entries and link sources were gathered side by side, entry by
    // entry; both are kept for renewing one saved entry later. The route map
    // is built from the gathered entries before they move there.
    const size_t sourceCount = std::min(linkSources.size(), routeEntries.size());
    routeEntries.resize(sourceCount);
    const auto routes =
        std::make_shared<const SiteRoutes>(site.root, site.config, routeEntries, std::nullopt, site.customIDs);
    auto kept = std::make_shared<EntryListSources>();
    kept->sources.reserve(sourceCount);
    for (size_t i = 0; i < sourceCount; ++i)
        kept->add({linkSources[i].path, std::move(routeEntries[i]), {}});

    QStringList names;
    for (const Collection &collection : collections)
        names << collection.name;
    result.collectionRouteFiles = ProjectConfig::routeFiles(site.root, names);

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
        // The route entry's data lends itself as a value for the media's
        // sake and goes back: moved both ways, never copied.
        if (links.dataInRoute)
            links.data = JSONValue(std::move(source.route.data));
        auto named = EntryMedia::named(links.path, links.data, links.body, links.dataInRoute ? &links.bodyLinks : nullptr);
        if (links.dataInRoute)
            source.route.data = std::move(*links.data.objectValue());
        source.mediaTargets = named.first.second;
        source.mediaMentions = named.second.second;
        mediaTargets[i] = std::move(named.first);
        mediaMentions[i] = std::move(named.second);
        links = LinkSource();
    });
    result.backlinks = kept->backlinks();
    const QString base = routes->settings().base;
    result.mediaUsage = MediaLibrary::usage(mediaTargets, base);
    result.mediaAlts = MediaLibrary::altTexts(mediaMentions, base);
    result.entryTitles = EntryListSources::titles(result.lists);
    result.routes = routes;
    result.sources = std::move(kept);
    return result;
}

} // namespace Ravelsund

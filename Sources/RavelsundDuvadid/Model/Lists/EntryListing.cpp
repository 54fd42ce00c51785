#include "Model/Lists/EntryListing.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Media/EntryMedia.h"
#include "Media/MediaLibrary.h"
#include "Model/Lists/EntryDigests.h"
#include "Model/Lists/EntryListSources.h"
#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/MarkdownLinks.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent/QtConcurrentMap>

#include <functional>
#include <set>
#include <utility>

namespace Ravelsund {

namespace {

// What one entry contributes to back-links and to the media tables besides
// its route-map entry: a data file's entry its data, worked out once the map
// is made; a glob entry what its digest found.
struct LinkSource
{
    QString path;
    JSONValue data;
    bool digested = false;
    QStringList links;
    QStringList mediaTargets;
    std::vector<MediaLibrary::Mention> mediaMentions;
};

// A string that may lead inside the site (SiteRoutes::internalPath takes
// nothing else): a path from the site's root or an http(s) address.
bool mayLeadInside(const QString &text)
{
    return (text.startsWith(u'/') && !text.startsWith(QLatin1String("//"))) || text.startsWith(QLatin1String("http:"))
        || text.startsWith(QLatin1String("https:"));
}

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

std::vector<EntryListing::Digest> EntryListing::digest(const Site &site, const Collection &collection,
                                                       const std::vector<EntryReader::File> &files,
                                                       std::vector<std::optional<EntryReader::Reading>> readings,
                                                       const std::vector<quint64> &versions, EntryDigests *known)
{
    const QString context = known ? EntryDigests::context(site, collection) : QString();
    const QString &name = collection.name;
    const qsizetype prefix = collection.source.base.size() + 1;
    const auto pattern = site.config.collections.find(name);
    const std::optional<QString> url = pattern == site.config.collections.end() ? std::nullopt : pattern->second.url;
    const size_t count = std::min(files.size(), readings.size());
    std::vector<Digest> digests(count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    QtConcurrent::blockingMap(order, [&](size_t i) {
        const QString &path = files[i].path;
        Digest &digest = digests[i];
        const bool changed = site.mode == SiteMode::Git && site.unpublished.contains(filePart(path));
        if (!readings[i]) {
            // Unchanged since the last reading: only the mark of a change
            // not yet published may differ.
            Digest *kept = known && i < versions.size() ? known->find(files[i].absolute, versions[i], context) : nullptr;
            if (kept) {
                digest = std::move(*kept);
                digest.ref.changed = changed;
                return;
            }
            // (the versions asked for came from known, so it has them all)
            readings[i] = EntryReader::Reading();
        }
        EntryReader::Reading &reading = *readings[i];
        digest.ref = ref(name, path, reading.data, EntryFolderPath::baseName(path), changed);
        if (reading.unreadable) {
            digest.ref.title = QCoreApplication::translate("Ravelsund::SiteModel", "%1 (nicht lesbar)")
                                   .arg(EntryFolderPath::baseName(path));
            digest.ref.unreadable = reading.unreadable;
        }
        // (the reader extracts every document body's links)
        QStringList bodyLinks = std::move(reading.bodyLinks);
        auto [targets, mentions] = EntryMedia::named(path, reading.data, reading.body, &bodyLinks);
        digest.mediaTargets = std::move(targets.second);
        digest.mediaMentions = std::move(mentions.second);
        digest.links = std::move(bodyLinks);
        for (const QString &text : MediaLibrary::strings(reading.data)) {
            if (mayLeadInside(text))
                digest.links << text;
        }
        // (they become a set of address keys: a target named twice is kept once)
        // (and the list is kept with every digest: no room to spare)
        digest.links.removeDuplicates();
        digest.links.squeeze();
        if (const JSONValue::Object *object = reading.data.objectValue())
            digest.route = {name, AstroID::glob(path.mid(prefix), *object), SiteRoutes::placingUnder(url, *object)};
        else
            digest.route = {name, AstroID::glob(path.mid(prefix)), JSONValue::Object()};
        readings[i].reset();
    });
    return digests;
}

bool EntryListing::sameRoutes(const Site &site, const std::vector<SiteRoutes::Entry> &entries, const SiteRoutes &old)
{
    const SiteRoutes fresh(site.root, site.config, entries, std::nullopt, site.customIDs);
    // (the patterns, languages and entry addresses follow from the
    // configuration, the settings and the entries, which are the same)
    return fresh.settings() == old.settings() && fresh.extraPatterns() == old.extraPatterns()
        && fresh.targets() == old.targets() && fresh.dynamicRoutes() == old.dynamicRoutes()
        && fresh.dynamicPageFiles() == old.dynamicPageFiles() && fresh.unresolved() == old.unresolved()
        && fresh.pageFiles() == old.pageFiles() && fresh.shadowedEntries() == old.shadowedEntries();
}

EntryListing::Result EntryListing::build(const Site &site, const std::vector<Collection> &collections,
                                         std::vector<Read> reads, std::optional<std::vector<EntryRef>> trash)
{
    Result result;
    std::vector<SiteRoutes::Entry> routeEntries;
    std::vector<LinkSource> linkSources;
    size_t entryCount = 0;
    for (const Read &read : reads)
        entryCount += read.digests.size() + read.dataEntries.size();
    routeEntries.reserve(entryCount);
    linkSources.reserve(entryCount);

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
                linkSources.push_back({row.relativePath, std::move(entry.data)});
            }
            break;
        case CollectionSource::Loader::Kind::Glob: {
            list.reserve(read.digests.size());
            for (Digest &digest : read.digests) {
                list.push_back(digest.ref);
                routeEntries.push_back(std::move(digest.route));
                linkSources.push_back({digest.ref.relativePath, JSONValue(), true, std::move(digest.links),
                                       std::move(digest.mediaTargets), std::move(digest.mediaMentions)});
            }
            break;
        }
        }
    }
    if (trash)
        result.lists[QStringLiteral("__papierkorb")] = std::move(*trash);
    // Route entries and link sources were gathered side by side, entry by
    // entry; both are kept for renewing one saved entry later. The route map
    // is built from the gathered entries before they move there; meanwhile,
    // on another of the pool's threads, the glob lists are sorted by title
    // and every entry's title is noted.
    const size_t sourceCount = std::min(linkSources.size(), routeEntries.size());
    routeEntries.resize(sourceCount);
    std::shared_ptr<const SiteRoutes> routes;
    const std::function<void()> sideBySide[] = {
        [&] {
            routes = std::make_shared<const SiteRoutes>(site.root, site.config, routeEntries, std::nullopt,
                                                        site.customIDs);
        },
        [&] {
            for (const Collection &collection : collections) {
                const auto list = result.lists.find(collection.name);
                if (list != result.lists.end() && collection.source.loader.kind == CollectionSource::Loader::Kind::Glob)
                    sortByTitle(list->second);
            }
            result.entryTitles = EntryListSources::titles(result.lists);
        },
    };
    QtConcurrent::blockingMap(std::begin(sideBySide), std::end(sideBySide), [](const std::function<void()> &job) { job(); });
    auto kept = std::make_shared<EntryListSources>();
    kept->sources.reserve(sourceCount);
    for (size_t i = 0; i < sourceCount; ++i)
        kept->add({linkSources[i].path, std::move(routeEntries[i]), {}});
    reads.clear();

    QStringList names;
    for (const Collection &collection : collections)
        names << collection.name;
    result.collectionRouteFiles = ProjectConfig::routeFiles(site.root, names);

    // Every entry's links on its own, side by side on the pool's threads: the
    // route map is only read.
    // The media a data file's entry names (targets and mentions) are worked
    // out on the same threads.
    std::vector<MediaLibrary::EntryTargets> mediaTargets(sourceCount);
    std::vector<MediaLibrary::EntryMentions> mediaMentions(sourceCount);
    EntryListSources::Source *const first = kept->sources.data();
    QtConcurrent::blockingMap(kept->sources, [&](EntryListSources::Source &source) {
        const size_t i = size_t(&source - first);
        LinkSource &links = linkSources[i];
        if (links.digested) {
            source.linkedKeys = EntryListSources::keyList(routes->linkedKeys(JSONValue::Object(), links.links));
            source.mediaTargets = std::move(links.mediaTargets);
            source.mediaMentions = std::move(links.mediaMentions);
        } else {
            source.linkedKeys = EntryListSources::keyList(routes->linkedKeys(links.data, QString()));
            auto named = EntryMedia::named(links.path, links.data, QString());
            source.mediaTargets = std::move(named.first.second);
            source.mediaMentions = std::move(named.second.second);
            // Of the data, only what places the entry in the route map is kept.
            source.route.data = routes->placing(source.route.collection, source.route.data);
        }
        mediaTargets[i] = {source.path, source.mediaTargets};
        mediaMentions[i] = {source.path, source.mediaMentions};
        links = LinkSource();
    });
    result.backlinks = kept->backlinks();
    const QString base = routes->settings().base;
    result.mediaUsage = MediaLibrary::usage(mediaTargets, base);
    result.mediaAlts = MediaLibrary::altTexts(mediaMentions, base);
    result.routes = routes;
    result.sources = std::move(kept);
    return result;
}

} // namespace Ravelsund

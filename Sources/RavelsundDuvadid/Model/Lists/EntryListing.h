#pragma once

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/EntryReader.h"
#include "Media/MediaLibrary.h"
#include "Model/Lists/EntryRef.h"
#include "Model/SiteMode.h"
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/JSONValue.h"
#include "ProjectModel/ProjectConfig.h"
#include "SiteStructure/SiteRoutes.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class EntryDigests;
struct EntryListSources;

// A full reading of the entry lists, as values, so that the work runs on the
// pool's threads and the GUI thread only applies the result: first the walk
// of every glob collection's folder (globFiles), then, once the files are
// read, everything the lists derive from them (build): the sorted lists, the
// route map (which walks the site's pages and public folder), every entry's
// linked addresses, the back-links and the media the entries name.
struct EntryListing
{
    struct Collection
    {
        QString name;
        CollectionSource source;
        bool outside = false; // lies outside the site: neither listed nor read
        friend bool operator==(const Collection &, const Collection &) = default;
    };

    // What the lists are read from.
    struct Site
    {
        QString root;
        std::optional<QString> workRoot; // the legacy work copy, read first
        SiteMode mode = SiteMode::Folder;
        ProjectConfig config;
        QSet<QString> unpublished; // files marked as changed in a Git site
        QSet<QString> customIDs;   // collections whose loader makes its own identifiers
        friend bool operator==(const Site &, const Site &) = default;
    };

    // Every file below each glob collection's base folder that its source
    // accepts, under the site folder and the work copy, each path once, in
    // path order; empty for the other collections. Touches only the disk.
    static std::vector<std::vector<EntryReader::File>> globFiles(const Site &site,
                                                                 const std::vector<Collection> &collections);

    // What the lists keep of one glob entry, worked out as soon as a part
    // of the files is read: the reading itself (the body, all of the data)
    // goes then, so that only one part's readings are held at once.
    struct Digest
    {
        EntryRef ref;
        // The entry's identifier and the data that places it in the route map.
        SiteRoutes::Entry route;
        // The body's link targets and the strings of the data that may lead
        // inside the site (worked into address keys once the map is made).
        QStringList links;
        QStringList mediaTargets;
        std::vector<MediaLibrary::Mention> mediaMentions;
    };

    // The digests of one part of a glob collection's files and their
    // readings, side by side on the pool's threads. A file without a reading
    // is unchanged since the reading known digested (the reader's versions
    // say which): its digest is moved out of there.
    static std::vector<Digest> digest(const Site &site, const Collection &collection,
                                      const std::vector<EntryReader::File> &files,
                                      std::vector<std::optional<EntryReader::Reading>> readings,
                                      const std::vector<quint64> &versions = {}, EntryDigests *known = nullptr);

    // What reading gave for one collection: the digests of the glob files
    // in path order, or the entries of a shared data file with their list
    // rows.
    struct Read
    {
        std::vector<Digest> digests;
        std::vector<std::pair<EntryRef, DataFile::Entry>> dataEntries;
    };

    struct Result
    {
        std::map<QString, std::vector<EntryRef>> lists;
        std::shared_ptr<const SiteRoutes> routes;
        std::shared_ptr<EntryListSources> sources;
        std::map<QString, QStringList> backlinks;
        std::map<QString, QStringList> collectionRouteFiles;
        // The media the entries name: the entries using each file, and the
        // alternative texts each image is given.
        std::map<QString, QStringList> mediaUsage;
        std::map<QString, QStringList> mediaAlts;
        // Entry path -> title over every list (EntryListSources::titles).
        std::map<QString, QString> entryTitles;
    };

    // What one reading's result was made from besides the glob files (whose
    // digests their versions name), and what of it the model then held: a
    // reading again that finds every input as it was, and the model still
    // holding those very values, keeps them instead of building them anew.
    struct Basis
    {
        Site site;
        std::vector<Collection> collections;
        // The entries of each collection's shared data file, in the order of
        // collections, and the trash's list.
        std::vector<std::vector<std::pair<EntryRef, DataFile::Entry>>> dataEntries;
        std::optional<std::vector<EntryRef>> trash;
        std::shared_ptr<const std::map<QString, std::vector<EntryRef>>> lists;
        std::shared_ptr<const SiteRoutes> routes;
        std::shared_ptr<const EntryListSources> sources;
    };

    // The route map of these entries (in reading order) is the same as old:
    // the site's pages, public files and Astro settings gave the same
    // addresses. Reads the disk as building the map does.
    static bool sameRoutes(const Site &site, const std::vector<SiteRoutes::Entry> &entries, const SiteRoutes &old);

    // The lists and everything derived from them. reads is in the order of
    // collections; trash is the project trash's list (Git sites), or nothing.
    static Result build(const Site &site, const std::vector<Collection> &collections, std::vector<Read> reads,
                        std::optional<std::vector<EntryRef>> trash);

    // One list row of an entry: its title from the data (else fallback),
    // its slug, and whether it is marked as changed.
    static EntryRef ref(const QString &collection, const QString &path, const JSONValue &data,
                        const QString &fallbackTitle, bool changed);
    // The list sorted by title as the file manager sorts names.
    static void sortByTitle(std::vector<EntryRef> &list);
};

} // namespace Ravelsund

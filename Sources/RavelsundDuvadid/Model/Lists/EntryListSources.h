#pragma once

#include "Media/EntryMedia.h"
#include "Model/Lists/EntryRef.h"
#include "SiteStructure/SiteRoutes.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <map>
#include <vector>

namespace Ravelsund {

// What the entry lists were derived from, entry by entry in reading order:
// the entry's route-map entry (with only the data that places it, see
// SiteRoutes::placing), the addresses it links to and what it names
// of the media. Kept so that a save can renew one entry's part of the route
// map, back-links and media tables without reading every entry again.
struct EntryListSources
{
    struct Source
    {
        QString path; // the entry's relative path
        SiteRoutes::Entry route;
        QStringList linkedKeys; // sorted, each once (see keyList)
        QStringList mediaTargets = {};
        std::vector<MediaLibrary::Mention> mediaMentions = {};
    };

    std::vector<Source> sources;
    QHash<QString, size_t> index; // relative path -> position in sources
    // Counts the media tables worked out from these sources; raised also
    // when a new reading replaces them, so tables still on their way for
    // them are not set.
    int mediaRound = 0;

    // The keys an entry links to as kept here: a hash set costs a kilobyte
    // even for one key, and there is one per entry.
    static QStringList keyList(const QSet<QString> &keys)
    {
        QStringList list(keys.begin(), keys.end());
        std::sort(list.begin(), list.end());
        return list;
    }

    void add(Source source)
    {
        index.insert(source.path, sources.size());
        sources.push_back(std::move(source));
    }

    // Linked address key -> the paths of the entries that link to it, in
    // reading order.
    std::map<QString, QStringList> backlinks() const
    {
        std::map<QString, QStringList> result;
        for (const Source &source : sources) {
            for (const QString &key : source.linkedKeys)
                result[key] << source.path;
        }
        return result;
    }

    // Entry path -> title, over every list.
    static std::map<QString, QString> titles(const std::map<QString, std::vector<EntryRef>> &lists)
    {
        std::map<QString, QString> result;
        for (const auto &[name, list] : lists) {
            for (const EntryRef &entry : list)
                result.emplace(entry.relativePath, entry.title);
        }
        return result;
    }

    // Every entry's media targets and mentions, in reading order.
    std::pair<std::vector<MediaLibrary::EntryTargets>, std::vector<MediaLibrary::EntryMentions>> media() const
    {
        std::pair<std::vector<MediaLibrary::EntryTargets>, std::vector<MediaLibrary::EntryMentions>> result;
        result.first.reserve(sources.size());
        result.second.reserve(sources.size());
        for (const Source &source : sources) {
            result.first.emplace_back(source.path, source.mediaTargets);
            result.second.emplace_back(source.path, source.mediaMentions);
        }
        return result;
    }
};

} // namespace Ravelsund

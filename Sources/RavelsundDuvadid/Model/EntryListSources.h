#pragma once

#include "SiteStructure/SiteRoutes.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

namespace Ravelsund {

// What the entry lists were derived from, entry by entry in reading order:
// the entry's route-map entry and the addresses it links to. Kept so that a
// save can renew one entry's part of the route map and back-links without
// reading every entry again.
struct EntryListSources
{
    struct Source
    {
        QString path; // the entry's relative path
        SiteRoutes::Entry route;
        QSet<QString> linkedKeys;
    };

    std::vector<Source> sources;
    QHash<QString, size_t> index; // relative path -> position in sources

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
};

} // namespace Ravelsund

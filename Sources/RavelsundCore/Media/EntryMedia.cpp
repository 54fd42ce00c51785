#include "Media/EntryMedia.h"

#include "SiteStructure/MarkdownLinks.h"
#include "ProjectModel/JSONValue.h"

namespace Ravelsund::EntryMedia {

std::pair<MediaLibrary::EntryTargets, MediaLibrary::EntryMentions>
named(const QString &entry, const JSONValue &data, const QString &body, const QStringList *bodyLinks)
{
    std::vector<MediaLibrary::Mention> found = MediaLibrary::mentions(body);
    for (MediaLibrary::Mention &mention : MediaLibrary::mentions(data))
        found.push_back(std::move(mention));
    QStringList targets;
    if (bodyLinks) {
        targets = *bodyLinks;
    } else {
        for (const MarkdownLink &link : MarkdownLinks::extract(body))
            targets << link.target;
    }
    targets << MediaLibrary::strings(data);
    for (const MediaLibrary::Mention &mention : found)
        targets << mention.target;
    return {{entry, std::move(targets)}, {entry, std::move(found)}};
}

} // namespace Ravelsund::EntryMedia

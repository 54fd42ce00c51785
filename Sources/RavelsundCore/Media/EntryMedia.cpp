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
    std::erase_if(found, [](const MediaLibrary::Mention &mention) { return !MediaLibrary::mayNameMedia(mention.target); });
    QStringList targets;
    const auto add = [&targets](const QString &target) {
        if (MediaLibrary::mayNameMedia(target))
            targets << target;
    };
    if (bodyLinks) {
        for (const QString &target : *bodyLinks)
            add(target);
    } else {
        for (const MarkdownLink &link : MarkdownLinks::extract(body))
            add(link.target);
    }
    for (const QString &text : MediaLibrary::strings(data))
        add(text);
    for (const MediaLibrary::Mention &mention : found)
        targets << mention.target;
    return {{entry, std::move(targets)}, {entry, std::move(found)}};
}

} // namespace Ravelsund::EntryMedia

#pragma once

#include "Media/MediaLibrary.h"

namespace Ravelsund {

class JSONValue;

namespace EntryMedia {

// What one entry names that may be a media file (MediaLibrary::mayNameMedia):
// the link targets of its body (bodyLinks when they were extracted already),
// the strings of its data and the targets of its mentions; and the mentions
// of its body, then of its data. The rest (pages, texts, addresses) is left
// out: it is kept beside every entry of a site and never names a file.
std::pair<MediaLibrary::EntryTargets, MediaLibrary::EntryMentions>
named(const QString &entry, const JSONValue &data, const QString &body, const QStringList *bodyLinks = nullptr);

} // namespace EntryMedia

} // namespace Ravelsund

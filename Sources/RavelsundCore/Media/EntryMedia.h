#pragma once

#include "Media/MediaLibrary.h"

namespace Ravelsund {

class JSONValue;

namespace EntryMedia {

// What one entry names: the link targets of its body (bodyLinks when they
// were extracted already), every string of its data and the targets of its
// mentions; and the mentions of its body, then of its data.
std::pair<MediaLibrary::EntryTargets, MediaLibrary::EntryMentions>
named(const QString &entry, const JSONValue &data, const QString &body, const QStringList *bodyLinks = nullptr);

} // namespace EntryMedia

} // namespace Ravelsund

#include "Model/Lists/EntryDigests.h"

#include <utility>

namespace Ravelsund {

QString EntryDigests::context(const EntryListing::Site &site, const EntryListing::Collection &collection)
{
    // The name and folder name the rows and identifiers, the address pattern
    // chooses what of the data places an entry in the route map.
    const auto pattern = site.config.collections.find(collection.name);
    const std::optional<QString> url = pattern == site.config.collections.end() ? std::nullopt : pattern->second.url;
    return collection.name + u'\n' + collection.source.base + u'\n' + (url ? u'+' + *url : QString());
}

std::vector<quint64> EntryDigests::versions(const std::vector<EntryReader::File> &files, const QString &context) const
{
    std::vector<quint64> result(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        const auto kept = m_files.constFind(files[i].absolute);
        if (kept != m_files.cend() && kept->context == context)
            result[i] = kept->version;
    }
    return result;
}

EntryListing::Digest *EntryDigests::find(const QString &absolute, quint64 version, const QString &context)
{
    // (a look-up that never changes the table: threads may look up side by side)
    const auto kept = std::as_const(m_files).constFind(absolute);
    if (version == 0 || kept == m_files.cend() || kept->version != version || kept->context != context)
        return nullptr;
    return const_cast<EntryListing::Digest *>(&kept->digest);
}

void EntryDigests::keep(const std::vector<EntryReader::File> &files, const std::vector<quint64> &versions,
                        const QString &context, const std::vector<EntryListing::Digest> &digests)
{
    const size_t count = std::min({files.size(), versions.size(), digests.size()});
    m_files.reserve(m_files.size() + qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        if (versions[i] != 0)
            m_files.insert(files[i].absolute, Kept{versions[i], context, digests[i]});
    }
}

} // namespace Ravelsund

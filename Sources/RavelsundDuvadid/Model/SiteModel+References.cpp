#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/RelativeFiles.h"
#include "Foundation/SiteFiles.h"

namespace Ravelsund {

std::optional<std::set<QString>> SiteModel::imageFields() const
{
    const std::optional<QString> collection = selectedCollection();
    if (!collection)
        return std::nullopt;
    return source(*collection).imageFields;
}

std::optional<QString> SiteModel::referenceTarget(const QString &field) const
{
    const std::optional<QString> collection = selectedCollection();
    if (!collection)
        return std::nullopt;
    const std::map<QString, QString> references = source(*collection).references;
    const auto target = references.find(field);
    if (target == references.end())
        return std::nullopt;
    // Identifiers that the collection's own code makes cannot be listed.
    if (source(target->second).customIDs)
        return std::nullopt;
    return target->second;
}

QString SiteModel::referenceNote(const QString &field) const
{
    if (const std::optional<QString> collection = selectedCollection()) {
        const std::map<QString, QString> references = source(*collection).references;
        const auto target = references.find(field);
        if (target != references.end() && source(target->second).customIDs)
            return tr("Verweis auf %1: eigene IDs (generateId), bitte die ID eintippen").arg(target->second);
    }
    return tr("Verweis: Ziel-Collection in content.config.ts nicht lesbar");
}

std::vector<ReferenceOption> SiteModel::referenceOptions(const QString &collection) const
{
    std::vector<ReferenceOption> options;
    const auto list = m_entries->find(collection);
    if (list == m_entries->end())
        return options;
    options.reserve(list->second.size());
    for (const EntryRef &entry : list->second) {
        if (const std::optional<QString> id = astroID(entry))
            options.push_back({*id, entry.title});
    }
    return options;
}

} // namespace Ravelsund

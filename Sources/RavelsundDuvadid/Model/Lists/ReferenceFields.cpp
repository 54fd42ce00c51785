/*
 * Answers questions about fields by looking up the selected collection's source in the model on
 * each call, so the answers follow the current selection. referenceTarget and referenceNote share
 * one lookup: the first gives a usable target, the second the words for when there is none.
 * referenceOptions takes a collection name instead, such as the one referenceTarget gave, and
 * reads the model's entry lists. The model is held by reference and must outlive this object.
 */
#include "Model/Lists/ReferenceFields.h"
#include "Model/SiteModel.h"

#include "EntryDocuments/RelativeFiles.h"
#include "Foundation/SiteFiles.h"

namespace Ravelsund {

ReferenceFields::ReferenceFields(const SiteModel &model)
    : m_model(model)
{
}

std::optional<std::set<QString>> ReferenceFields::imageFields() const
{
    const std::optional<QString> collection = m_model.selectedCollection();
    if (!collection)
        return std::nullopt;
    return m_model.source(*collection).imageFields;
}

std::optional<QString> ReferenceFields::referenceTarget(const QString &field) const
{
    const std::optional<QString> collection = m_model.selectedCollection();
    if (!collection)
        return std::nullopt;
    // A local copy, so target stays valid while source() is called again below.
    const std::map<QString, QString> references = m_model.source(*collection).references;
    const auto target = references.find(field);
    if (target == references.end())
        return std::nullopt;
    // Identifiers that the collection's own code makes cannot be listed.
    if (m_model.source(target->second).customIDs)
        return std::nullopt;
    return target->second;
}

QString ReferenceFields::referenceNote(const QString &field) const
{
    if (const std::optional<QString> collection = m_model.selectedCollection()) {
        const std::map<QString, QString> references = m_model.source(*collection).references;
        const auto target = references.find(field);
        if (target != references.end() && m_model.source(target->second).customIDs)
            return tr("Verweis auf %1: eigene IDs (generateId), bitte die ID eintippen").arg(target->second);
    }
    // Also reached for a target without custom identifiers, so the note fits only where
    // referenceTarget gave nothing.
    return tr("Verweis: Ziel-Collection in content.config.ts nicht lesbar");
}

std::vector<ReferenceOption> ReferenceFields::referenceOptions(const QString &collection) const
{
    std::vector<ReferenceOption> options;
    const auto list = m_model.entries().find(collection);
    if (list == m_model.entries().end())
        return options;
    options.reserve(list->second.size());
    for (const EntryRef &entry : list->second) {
        // An entry without an identifier is left out; the others keep the list's order.
        if (const std::optional<QString> id = m_model.astroID(entry))
            options.push_back({*id, entry.title});
    }
    return options;
}

} // namespace Ravelsund

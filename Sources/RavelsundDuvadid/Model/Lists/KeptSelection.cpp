/*
 * Takes the sidebar item and selected entry from the model as a value and puts them back in that
 * order. restore handles the sidebar first, because the entry is considered only if the model then
 * shows that same item and has no entry selected. A visible entry is selected directly; one found
 * only in another list goes through SiteReveal.
 */
#include "Model/Lists/KeptSelection.h"

#include "Model/Lists/SiteReveal.h"
#include "Model/SiteModel.h"

#include <algorithm>

namespace Ravelsund {

namespace {

bool listed(const std::vector<EntryRef> &entries, const QString &path)
{
    return std::any_of(entries.begin(), entries.end(), [&](const EntryRef &entry) { return entry.relativePath == path; });
}

} // namespace

KeptSelection KeptSelection::of(const SiteModel &model)
{
    return KeptSelection{model.sidebarSelection(), model.selectedEntry()};
}

void KeptSelection::restore(SiteModel &model) const
{
    if (sidebar) {
        using Kind = SidebarItem::Kind;
        switch (sidebar->kind) {
        case Kind::Collection:
        case Kind::Folder:
            // Without a schema of that name the model's current item stays.
            if (std::any_of(model.schemas().begin(), model.schemas().end(),
                            [&](const CollectionSchema &schema) { return schema.name == sidebar->name; }))
                model.setSidebarSelection(sidebar);
            break;
        case Kind::Project:
        case Kind::CollectionInfo:
        case Kind::Media:
        case Kind::Pages:
            model.setSidebarSelection(sidebar);
            break;
        case Kind::Trash:
            break;
        }
    }
    if (!entry || model.sidebarSelection() != sidebar || model.selectedEntry())
        return;
    if (listed(model.visibleEntries(), *entry)) {
        model.setSelectedEntry(entry);
        return;
    }
    // Revealing may move the sidebar to the entry's own collection or folder.
    const bool exists = std::any_of(model.entries().begin(), model.entries().end(),
                                    [&](const auto &pair) { return listed(pair.second, *entry); });
    if (exists)
        model.revealing()->reveal(*entry);
}

} // namespace Ravelsund

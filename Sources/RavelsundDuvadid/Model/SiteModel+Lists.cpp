#include "Model/SiteModel.h"
#include "EntryDocuments/EntryPath.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/TreeShape.h"
#include "ProjectModel/Trash.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDateTime>

namespace Ravelsund {

bool SiteModel::isDataEntry() const
{
    // "team.json#anna" is an entry of a data file; "news/c#-tipps.md" is a
    // Markdown file whose name holds a "#".
    return m_open->selectedEntry && EntryPath::split(*m_open->selectedEntry).id.has_value();
}

std::optional<CollectionSchema> SiteModel::schema() const
{
    const std::optional<QString> collection = selectedCollection();
    if (!collection)
        return std::nullopt;
    for (const CollectionSchema &candidate : *m_open->schemas) {
        if (candidate.name == *collection)
            return candidate;
    }
    return std::nullopt;
}

bool SiteModel::selectedHasCustomIDs() const
{
    const std::optional<QString> collection = selectedCollection();
    return collection && source(*collection).customIDs;
}

std::optional<TreeShape> SiteModel::treeShape() const
{
    if (!isDataEntry())
        return std::nullopt;
    const std::optional<CollectionSchema> selected = schema();
    if (!selected)
        return std::nullopt;
    return TreeShape::detect(selected->fields);
}

std::optional<QString> SiteModel::selectedEntryURL() const
{
    const std::optional<QString> collection = selectedCollection();
    if (!m_open->selectedEntry || isDataEntry() || !collection || !m_open->routes)
        return std::nullopt;
    const QString prefix = source(*collection).base + u'/';
    if (!m_open->selectedEntry->startsWith(prefix))
        return std::nullopt;
    // The entry's own values may name its identifier (a "slug" field).
    const QString id = AstroID::glob(m_open->selectedEntry->mid(prefix.size()), m_open->session->loadedData);
    return m_open->routes->urlOfEntry(*collection, id);
}

QString SiteModel::title(const QString &path) const
{
    const QString inTrash = Trash::path(path);
    for (const auto &[collection, list] : *m_open->entries) {
        for (const EntryRef &entry : list) {
            if (entry.relativePath == path || entry.relativePath == inTrash)
                return entry.title;
        }
    }
    return path;
}

} // namespace Ravelsund

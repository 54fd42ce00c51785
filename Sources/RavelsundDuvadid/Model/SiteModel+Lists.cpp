#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/TreeShape.h"
#include "ProjectModel/EntrySearch.h"
#include "ProjectModel/EntryTemplate.h"
#include "ProjectModel/Trash.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDateTime>

namespace Ravelsund {

std::vector<EntryRef> SiteModel::listedEntries(const QString &search, std::optional<std::vector<EntryRef>> visible) const
{
    const QStringList words = EntrySearch::words(search);
    const std::optional<QString> collection = selectedCollection();
    if (words.isEmpty() || !collection)
        return visible ? std::move(*visible) : visibleEntries();

    // A search covers the whole collection (every folder), or the whole trash.
    const auto list = m_entries->find(isTrash() ? trashCollection() : *collection);
    if (list == m_entries->end())
        return {};
    // Each entry's folded texts are kept for the lists they were made from,
    // so a keystroke folds only the search text.
    if (m_searchTextsOf != m_entries) {
        m_searchTexts.clear();
        m_searchTextsOf = m_entries;
    }
    std::vector<QString> &texts = m_searchTexts[list->first];
    if (texts.size() != list->second.size()) {
        texts.clear();
        texts.reserve(list->second.size());
        for (const EntryRef &entry : list->second)
            texts.push_back(EntrySearch::searchText({entry.title, entry.slug, entry.relativePath}));
    }
    std::vector<EntryRef> result;
    for (size_t i = 0; i < list->second.size(); ++i) {
        if (EntrySearch::matchesText(words, texts[i]))
            result.push_back(list->second[i]);
    }
    return result;
}

EntryTemplate SiteModel::entryTemplate(const QString &collection) const
{
    QStringList existing;
    const auto list = m_entries->find(collection);
    if (list != m_entries->end()) {
        for (const EntryRef &entry : list->second)
            existing << pathInCollection(entry);
    }
    EntryTemplate result = EntryTemplate::detect(existing);
    if (!existing.isEmpty())
        return result;
    // Without entries the extension is the first one the source accepts.
    const CollectionSource src = source(collection);
    for (const char *extension : {"md", "mdx", "mdoc", "json", "yaml", "yml"}) {
        const QString name = QStringLiteral("neu.") + QLatin1String(extension);
        if (src.matches(name) || src.matches(QStringLiteral("ordner/") + name)) {
            result.fileExtension = QLatin1String(extension);
            break;
        }
    }
    return result;
}

bool SiteModel::canCreateEntries(const QString &collection) const
{
    const CollectionSource src = source(collection);
    if (src.loader.kind != CollectionSource::Loader::Kind::Glob)
        return false;
    const QString sample = entryTemplate(collection).path(QStringLiteral("neu"), QDateTime::currentDateTimeUtc());
    // The application writes no TOML.
    if (DataFile::formatOfPath(sample) == DataFile::Format::Toml)
        return false;
    return src.matches(sample) || src.matches(QStringLiteral("ordner/") + sample);
}

bool SiteModel::isDataEntry() const
{
    // "team.json#anna" is an entry of a data file; "news/c#-tipps.md" is a
    // Markdown file whose name holds a "#".
    return m_open->selectedEntry && splitEntryPath(*m_open->selectedEntry).id.has_value();
}

std::optional<CollectionSchema> SiteModel::schema() const
{
    const std::optional<QString> collection = selectedCollection();
    if (!collection)
        return std::nullopt;
    for (const CollectionSchema &candidate : *m_schemas) {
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
    if (!m_open->selectedEntry || isDataEntry() || !collection || !m_routes)
        return std::nullopt;
    const QString prefix = source(*collection).base + u'/';
    if (!m_open->selectedEntry->startsWith(prefix))
        return std::nullopt;
    // The entry's own values may name its identifier (a "slug" field).
    const QString id = AstroID::glob(m_open->selectedEntry->mid(prefix.size()), m_open->session->loadedData);
    return m_routes->urlOfEntry(*collection, id);
}

QString SiteModel::title(const QString &path) const
{
    const QString inTrash = Trash::path(path);
    for (const auto &[collection, list] : *m_entries) {
        for (const EntryRef &entry : list) {
            if (entry.relativePath == path || entry.relativePath == inTrash)
                return entry.title;
        }
    }
    return path;
}

} // namespace Ravelsund

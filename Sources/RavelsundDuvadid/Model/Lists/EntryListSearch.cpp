#include "Model/Lists/EntryListSearch.h"
#include "Model/SiteModel.h"

#include "ProjectModel/EntrySearch.h"

namespace Ravelsund {

EntryListSearch::EntryListSearch(const SiteModel &model)
    : m_model(model)
{
}

std::vector<EntryRef> EntryListSearch::listedEntries(const QString &search, std::optional<std::vector<EntryRef>> visible) const
{
    const QStringList words = EntrySearch::words(search);
    const std::optional<QString> collection = m_model.selectedCollection();
    if (words.isEmpty() || !collection)
        return visible ? std::move(*visible) : m_model.visibleEntries();

    // A search covers the whole collection (every folder), or the whole trash.
    const auto list = m_model.entries().find(m_model.isTrash() ? SiteModel::trashCollection() : *collection);
    if (list == m_model.entries().end())
        return {};
    // Each entry's folded texts are kept for the lists they were made from,
    // so a keystroke folds only the search text.
    if (m_searchTextsOf != m_model.sharedEntries()) {
        m_searchTexts.clear();
        m_searchTextsOf = m_model.sharedEntries();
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

} // namespace Ravelsund

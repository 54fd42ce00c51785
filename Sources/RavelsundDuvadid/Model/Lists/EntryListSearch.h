#pragma once

#include "Model/Lists/EntryRef.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class SiteModel;

// The search over the entry lists: the entries a search text lists, with
// each entry's folded texts kept for the lists they were made from, so a
// keystroke folds only the search text. The window's model owns it
// (SiteModel::search()).
class EntryListSearch
{
public:
    explicit EntryListSearch(const SiteModel &model);

    // The entries a search text lists: without words the visible entries
    // (computed when not given); with words every entry of the selected
    // collection, all folders, or of the trash whose title, slug or path
    // holds each word (case, diacritics and width ignored).
    std::vector<EntryRef> listedEntries(const QString &search,
                                        std::optional<std::vector<EntryRef>> visible = std::nullopt) const;

private:
    using EntryLists = std::map<QString, std::vector<EntryRef>>;

    const SiteModel &m_model;
    // The search's folded texts of each collection's entries, in list order,
    // for the entry lists they were made from.
    mutable std::shared_ptr<const EntryLists> m_searchTextsOf;
    mutable std::map<QString, std::vector<QString>> m_searchTexts;
};

} // namespace Ravelsund

#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Ravelsund::EntrySearch {

// The words of a search text, split at white space and folded (letter case,
// diacritics and character width ignored).
QStringList words(const QString &searchText);

// Whether every word (as words() gives them) occurs in the present texts.
// No words match everything.
bool matches(const QStringList &words, const std::vector<std::optional<QString>> &texts);

} // namespace Ravelsund::EntrySearch

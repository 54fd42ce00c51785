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

// The present texts folded and joined with line breaks: what matches()
// searches, to be kept by a caller that searches the same texts often.
QString searchText(const std::vector<std::optional<QString>> &texts);
// Whether every word occurs in a text made by searchText().
bool matchesText(const QStringList &words, const QString &searchText);

} // namespace Ravelsund::EntrySearch

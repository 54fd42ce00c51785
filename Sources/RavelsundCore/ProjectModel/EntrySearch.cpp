/*
 * Searches texts by folded substring. words() prepares the query and searchText() the texts, both
 * through the same fold, so that matchesText() can compare them with a plain contains().
 */
#include "ProjectModel/EntrySearch.h"

#include "Foundation/TextFolding.h"

namespace Ravelsund::EntrySearch {

QStringList words(const QString &searchText)
{
    QStringList result;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty())
            result << TextFolding::fold(current);
        current.clear();
    };
    for (const QChar c : searchText) {
        if (c.isSpace()) // every white space character lies in the BMP
            flush();
        else
            current += c;
    }
    // The last word has no white space after it to trigger the flush.
    flush();
    return result;
}

bool matches(const QStringList &words, const std::vector<std::optional<QString>> &texts)
{
    return words.isEmpty() || matchesText(words, searchText(texts));
}

QString searchText(const std::vector<std::optional<QString>> &texts)
{
    QStringList present;
    for (const auto &text : texts) {
        if (text)
            present << TextFolding::fold(*text);
    }
    // Words are cut at white space, so this separator stops one from matching across the end of
    // one text and the start of the next.
    return present.join(QLatin1Char('\n'));
}

bool matchesText(const QStringList &words, const QString &searchText)
{
    for (const QString &word : words) {
        if (!searchText.contains(word))
            return false;
    }
    return true;
}

} // namespace Ravelsund::EntrySearch

#include "ProjectModel/EntrySearch.h"

#include "Foundation/TextFolding.h"

#include <QList>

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
    for (const char32_t c : searchText.toUcs4()) {
        if (QChar::isSpace(c))
            flush();
        else
            current += QString::fromUcs4(&c, 1);
    }
    flush();
    return result;
}

bool matches(const QStringList &words, const std::vector<std::optional<QString>> &texts)
{
    if (words.isEmpty())
        return true;
    QStringList present;
    for (const auto &text : texts) {
        if (text)
            present << TextFolding::fold(*text);
    }
    const QString joined = present.join(QLatin1Char('\n'));
    for (const QString &word : words) {
        if (!joined.contains(word))
            return false;
    }
    return true;
}

} // namespace Ravelsund::EntrySearch

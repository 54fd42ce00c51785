#include "SiteStructure/EditDistance.h"

#include "Foundation/CharacterClusters.h"

#include <algorithm>
#include <numeric>

namespace Ravelsund {

namespace {

// ASCII text without a carriage return has one character per code unit; most
// links and file names are like that, so they skip the boundary finder.
bool isSimple(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

} // namespace

std::vector<QStringView> Characters::split(QStringView text)
{
    std::vector<QStringView> result;
    if (isSimple(text)) {
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            result.push_back(text.mid(i, 1));
        return result;
    }
    CharacterClusters clusters(text);
    for (qsizetype position = 0; position < text.size();) {
        const qsizetype end = clusters.next(position);
        result.push_back(text.mid(position, end - position));
        position = end;
    }
    return result;
}

qsizetype Characters::count(QStringView text)
{
    if (isSimple(text))
        return text.size();
    CharacterClusters clusters(text);
    qsizetype count = 0;
    for (qsizetype position = 0; position < text.size(); position = clusters.next(position))
        ++count;
    return count;
}

namespace {

template <typename Unit> int levenshtein(const std::vector<Unit> &a, const std::vector<Unit> &b)
{
    if (a.empty())
        return int(b.size());
    if (b.empty())
        return int(a.size());
    std::vector<int> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

int editDistance(QStringView a, QStringView b)
{
    if (isSimple(a) && isSimple(b)) {
        const std::vector<char16_t> ua(a.utf16(), a.utf16() + a.size());
        const std::vector<char16_t> ub(b.utf16(), b.utf16() + b.size());
        return levenshtein(ua, ub);
    }
    return levenshtein(Characters::split(a), Characters::split(b));
}

} // namespace Ravelsund

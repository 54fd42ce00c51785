#include "SiteStructure/EditDistance.h"

#include "Foundation/CharacterClusters.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace Ravelsund {

// ASCII text without a carriage return has one character per code unit; most
// links and file names are like that, so they skip the boundary finder.
bool Characters::isSimple(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

std::vector<QStringView> Characters::split(QStringView text)
{
    if (Characters::isSimple(text)) {
        std::vector<QStringView> result;
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            result.push_back(text.mid(i, 1));
        return result;
    }
    return splitCharacters(text);
}

qsizetype Characters::count(QStringView text)
{
    if (Characters::isSimple(text))
        return text.size();
    CharacterClusters clusters(text);
    qsizetype count = 0;
    for (qsizetype position = 0; position < text.size(); position = clusters.next(position))
        ++count;
    return count;
}

quint64 Characters::signature(QStringView text)
{
    quint64 bits = 0;
    if (isSimple(text)) {
        for (QChar c : text)
            bits |= quint64(1) << (c.unicode() & 63);
        return bits;
    }
    for (QStringView character : split(text)) {
        const size_t bucket = character.size() == 1 ? character.front().unicode() : qHash(character);
        bits |= quint64(1) << (bucket & 63);
    }
    return bits;
}

int Characters::signatureDistance(quint64 a, quint64 b)
{
    return std::max(std::popcount(a & ~b), std::popcount(b & ~a));
}

namespace {

// Levenshtein distance of two sequences (pointer and length each). A common
// prefix and suffix do not change the distance and are skipped first; the
// rows then only cover what differs. With a bound the answer is exact up to
// the bound and some larger number beyond it, which lets the search stop
// once every path exceeds it.
template <typename Unit> int levenshtein(const Unit *a, qsizetype n, const Unit *b, qsizetype m, int bound)
{
    while (n > 0 && m > 0 && a[0] == b[0]) {
        ++a;
        ++b;
        --n;
        --m;
    }
    while (n > 0 && m > 0 && a[n - 1] == b[m - 1]) {
        --n;
        --m;
    }
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);
    if (qAbs(n - m) > bound)
        return bound + 1;

    thread_local std::vector<int> row;
    row.resize(size_t(m) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= n; ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        int smallest = row[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int above = row[size_t(j)];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
            smallest = std::min(smallest, row[size_t(j)]);
        }
        if (smallest > bound)
            return bound + 1;
    }
    return row[size_t(m)];
}

} // namespace

int simpleEditDistance(QStringView a, QStringView b, int bound)
{
    return levenshtein(a.utf16(), a.size(), b.utf16(), b.size(), bound);
}

int editDistance(QStringView a, QStringView b, int bound)
{
    if (Characters::isSimple(a) && Characters::isSimple(b))
        return simpleEditDistance(a, b, bound);
    const std::vector<QStringView> ca = Characters::split(a);
    const std::vector<QStringView> cb = Characters::split(b);
    return levenshtein(ca.data(), qsizetype(ca.size()), cb.data(), qsizetype(cb.size()), bound);
}

int editDistance(QStringView a, QStringView b)
{
    return editDistance(a, b, std::numeric_limits<int>::max() - 1);
}

} // namespace Ravelsund

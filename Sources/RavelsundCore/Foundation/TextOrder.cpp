#include "Foundation/TextOrder.h"

#include <QCollator>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <optional>

namespace Ravelsund::TextOrder {

bool codePointLess(const QString &a, const QString &b)
{
    const auto ua = a.toUcs4();
    const auto ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

namespace {

const QCollator &standardCollator()
{
    static thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

} // namespace

bool localizedStandardLess(const QString &a, const QString &b)
{
    const int result = standardCollator().compare(a, b);
    if (result != 0)
        return result < 0;
    return a < b;
}

std::vector<size_t> localizedStandardOrder(const std::vector<QString> &texts)
{
    // The keys of many texts are made side by side on the pool's threads,
    // each with its own thread's collator.
    constexpr size_t chunk = 4096;
    std::vector<std::optional<QCollatorSortKey>> made(texts.size());
    std::vector<size_t> starts;
    for (size_t start = 0; start < texts.size(); start += chunk)
        starts.push_back(start);
    const auto makeKeys = [&](size_t start) {
        const QCollator &collator = standardCollator();
        for (size_t i = start; i < std::min(texts.size(), start + chunk); ++i)
            made[i].emplace(collator.sortKey(texts[i]));
    };
    if (starts.size() > 1)
        QtConcurrent::blockingMap(starts, makeKeys);
    else if (!starts.empty())
        makeKeys(0);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (std::optional<QCollatorSortKey> &key : made)
        keys.push_back(std::move(*key));
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int result = keys[a].compare(keys[b]);
        if (result != 0)
            return result < 0;
        return texts[a] < texts[b];
    });
    return order;
}

} // namespace Ravelsund::TextOrder

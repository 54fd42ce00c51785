#include "Foundation/TextOrder.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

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
    const QCollator &collator = standardCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(collator.sortKey(text));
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

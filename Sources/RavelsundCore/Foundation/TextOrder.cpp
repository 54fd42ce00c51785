#include "Foundation/TextOrder.h"

#include <QCollator>

namespace Ravelsund::TextOrder {

bool codePointLess(const QString &a, const QString &b)
{
    const auto ua = a.toUcs4();
    const auto ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

bool localizedStandardLess(const QString &a, const QString &b)
{
    static thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    const int result = collator.compare(a, b);
    if (result != 0)
        return result < 0;
    return a < b;
}

} // namespace Ravelsund::TextOrder

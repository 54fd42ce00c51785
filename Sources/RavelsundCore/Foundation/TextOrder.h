#pragma once

#include <QString>

#include <vector>

namespace Ravelsund::TextOrder {

// Ascending order by Unicode code points (QString's operator< compares UTF-16
// units, which puts supplementary characters before U+E000…U+FFFF).
bool codePointLess(const QString &a, const QString &b);

// The order file browsers use for names: letter case ignored, runs of digits
// compared by value.
bool localizedStandardLess(const QString &a, const QString &b);

// The positions of texts in the order of localizedStandardLess, equal texts
// in their given order. Each text's collation key is made once, so sorting
// many texts costs one key per text instead of a collation per comparison.
std::vector<size_t> localizedStandardOrder(const std::vector<QString> &texts);

} // namespace Ravelsund::TextOrder

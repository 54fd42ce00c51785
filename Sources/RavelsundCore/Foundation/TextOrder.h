#pragma once

#include <QString>

namespace Ravelsund::TextOrder {

// Ascending order by Unicode code points (QString's operator< compares UTF-16
// units, which puts supplementary characters before U+E000…U+FFFF).
bool codePointLess(const QString &a, const QString &b);

// The order file browsers use for names: letter case ignored, runs of digits
// compared by value.
bool localizedStandardLess(const QString &a, const QString &b);

} // namespace Ravelsund::TextOrder

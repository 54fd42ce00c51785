#include "Foundation/TextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ravelsund;

// Sorting many texts by their collation keys gives exactly the order of the
// pairwise comparison, ties and all: case and umlauts, runs of digits, the
// empty text, texts that collate alike but differ (broken by code units),
// and equal texts kept in their given order.
TEST(TextOrder, orderByKeysIsThePairwiseOrder)
{
    const std::vector<QString> texts{
        QStringLiteral("Beitrag 10"), QStringLiteral("beitrag 9"),  QStringLiteral("Beitrag 9"),
        QStringLiteral("Äpfel"),      QStringLiteral("apfel"),      QStringLiteral("Apfel"),
        QStringLiteral("Zebra"),      QString(),                    QStringLiteral("\u0001"),
        QStringLiteral("Beitrag 9"),  QStringLiteral("Ärger"),      QStringLiteral("arger"),
        QStringLiteral("x2y10"),      QStringLiteral("x2y9"),       QStringLiteral("x02y9"),
        QStringLiteral("Straße"),     QStringLiteral("Strasse"),    QStringLiteral("😀"),
        QStringLiteral("über"),       QStringLiteral("Ueber"),      QStringLiteral("-Beitrag"),
    };
    std::vector<size_t> expected(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](size_t a, size_t b) { return TextOrder::localizedStandardLess(texts[a], texts[b]); });

    EXPECT_EQ(TextOrder::localizedStandardOrder(texts), expected);
    // Spot checks of the order itself: digits by value, case and umlauts
    // ignored before the tie-break.
    const std::vector<size_t> order = TextOrder::localizedStandardOrder(texts);
    const auto position = [&](size_t index) { return std::find(order.begin(), order.end(), index) - order.begin(); };
    EXPECT_LT(position(2), position(0));   // "Beitrag 9" before "Beitrag 10"
    EXPECT_LT(position(2), position(9));   // equal texts keep their order
    EXPECT_LT(position(13), position(12)); // "x2y9" before "x2y10"
    EXPECT_EQ(order.front(), 7u);          // the empty text first
    EXPECT_TRUE(TextOrder::localizedStandardOrder({}).empty());
}

#include "Layer/TextPosition.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(TextPosition, LineStartsFollowLineFeedsOnly)
{
    EXPECT_EQ(TextPosition::lineStarts(u""), (std::vector<qsizetype>{0}));
    EXPECT_EQ(TextPosition::lineStarts(u"a\nbc\r\nd\re\n"), (std::vector<qsizetype>{0, 2, 6, 10}));
}

TEST(TextPosition, PointsCountBytesOfUtf16)
{
    const QString text = QString::fromUtf8("a😀b\ncd\n");
    const auto starts = TextPosition::lineStarts(text);
    auto point = [&](qsizetype offset) {
        const TSPoint p = TextPosition::point(offset, starts);
        return std::make_pair(p.row, p.column);
    };
    EXPECT_EQ(point(0), std::make_pair(0u, 0u));
    EXPECT_EQ(point(3), std::make_pair(0u, 6u)); // after the surrogate pair
    EXPECT_EQ(point(4), std::make_pair(0u, 8u)); // the line feed itself
    EXPECT_EQ(point(5), std::make_pair(1u, 0u)); // first character after it
    EXPECT_EQ(point(6), std::make_pair(1u, 2u));
    EXPECT_EQ(point(8), std::make_pair(2u, 0u)); // end of text
}

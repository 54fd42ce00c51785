#include "SiteStructure/EditDistance.h"
#include "SiteStructure/SiteRoutes.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(EditDistance, CountsEditsOverCharactersAndHonoursBounds)
{
    const struct
    {
        const char *a;
        const char *b;
        int distance;
    } cases[] = {
        {"", "", 0},
        {"", "abc", 3},
        {"äbc", "", 3},
        {"kitten", "sitting", 3},
        {"flaw", "lawn", 2},
        {"/blog/hello", "/blog/helo", 1},
        {"aab", "ab", 1}, // common prefix and suffix overlap
        {"abcabc", "abc", 3},
        {"/a/b/", "/a/b/", 0},
        {"cafe\u0301", "cafe", 1}, // e with a combining accent is one character
        {"a\r\nb", "a\nb", 1},     // so is CR LF
        {"👍🏽x", "👍x", 1},    // an emoji with its skin tone
        {"Straße", "strasse", 3},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(SiteRoutes::distance(a, b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(SiteRoutes::distance(b, a), c.distance) << c.b << " / " << c.a;
        for (int bound = 0; bound <= 4; ++bound) {
            const int bounded = editDistance(a, b, bound);
            if (c.distance <= bound)
                EXPECT_EQ(bounded, c.distance) << c.a << " / " << c.b << " bound " << bound;
            else
                EXPECT_GT(bounded, bound) << c.a << " / " << c.b << " bound " << bound;
        }
        EXPECT_LE(Characters::signatureDistance(Characters::signature(a), Characters::signature(b)), c.distance)
            << c.a << " / " << c.b;
    }
}

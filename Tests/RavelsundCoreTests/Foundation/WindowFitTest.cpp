/*
 * Fits wanted window rectangles into a screen area and compares the results with a table; each
 * result must also lie inside the area once its frame is added.
 */
#include "Foundation/WindowFit.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(WindowFit, AWindowLiesWhollyInsideTheAreaAsNearAsItCanToWhereItWasWanted)
{
    // A laptop's screen beside another one, with a panel of 32 px at the top.
    const QRect area(800, 32, 1100, 688);
    // Left, top, right, bottom: the content may span x 801 to 1898 and y 62 to 718, so at most
    // 1098 by 657. A height of 540 therefore starts at 719 - 540 = 179 at the lowest.
    const QMargins frame(1, 30, 1, 1);
    const struct
    {
        const char *name;
        QRect wanted;
        QRect placed;
    } cases[] = {
        {"inside stays", {900, 100, 420, 380}, {900, 100, 420, 380}},
        {"below the edge goes up", {900, 341, 420, 796}, {900, 62, 420, 657}},
        {"below the edge, short enough, keeps its height", {900, 500, 420, 540}, {900, 179, 420, 540}},
        {"on another screen comes over", {0, 0, 420, 380}, {801, 62, 420, 380}},
        {"beyond the right edge moves left", {1700, 100, 420, 380}, {1479, 100, 420, 380}},
        {"larger than the area shrinks to it", {700, 0, 1400, 900}, {801, 62, 1098, 657}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = WindowFit::fitted(c.wanted, frame, area);
        EXPECT_EQ(placed, c.placed);
        EXPECT_TRUE(area.contains(placed.marginsAdded(frame)));
    }
    // Without a screen the window stays as wanted.
    EXPECT_EQ(WindowFit::fitted({10, 20, 30, 40}, frame, QRect()), QRect(10, 20, 30, 40));
}

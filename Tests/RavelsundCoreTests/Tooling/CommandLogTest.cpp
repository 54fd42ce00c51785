#include "Tooling/CommandLog.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

CommandLog filled(int count)
{
    CommandLog log;
    for (int i = 1; i <= count; ++i)
        log.append(QString::number(i));
    return log;
}

TEST(CommandLog, KeepsTheNewestFourHundredLines)
{
    const CommandLog full = filled(400);
    ASSERT_EQ(full.size(), 400);
    EXPECT_EQ(full.at(0), "1");
    EXPECT_EQ(full.at(399), "400");

    const CommandLog over = filled(401);
    ASSERT_EQ(over.size(), 400);
    EXPECT_EQ(over.at(0), "2");
    EXPECT_EQ(over.lines().last(), "401");
}

TEST(CommandLog, LastGivesTheNewestLinesOldestFirst)
{
    const CommandLog log = filled(300);
    const QStringList shown = log.last(200);
    ASSERT_EQ(shown.size(), 200);
    EXPECT_EQ(shown.first(), "101");
    EXPECT_EQ(shown.last(), "300");
    EXPECT_EQ(filled(3).last(200), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(CommandLog().last(200).isEmpty());
}

} // namespace

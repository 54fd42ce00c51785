/*
 * Tests SiteSync::mergeLines by itself: edits to separate lines are joined, different edits to one
 * line give nullopt, equal edits count once, and text added to an empty base is taken over.
 */
#include "Sync/SiteSync.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(LineMerge, mergesDisjointChangesAndRefusesOverlaps)
{
    const QString base = "eins\n\nzwei\n\ndrei\n";
    EXPECT_EQ(SiteSync::mergeLines(base, "EINS\n\nzwei\n\ndrei\n", "eins\n\nzwei\n\nDREI\n"),
              QString("EINS\n\nzwei\n\nDREI\n"));
    EXPECT_EQ(SiteSync::mergeLines(base, "eins\n\nZWEI\n\ndrei\n", "eins\n\nZwei!\n\ndrei\n"), std::nullopt);
    EXPECT_EQ(SiteSync::mergeLines(base, "eins\n\nzwo\n\ndrei\n", "eins\n\nzwo\n\ndrei\n"),
              QString("eins\n\nzwo\n\ndrei\n"));
    EXPECT_EQ(SiteSync::mergeLines("", "", "ä\n"), QString("ä\n"));
}

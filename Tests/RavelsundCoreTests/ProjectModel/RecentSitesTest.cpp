/*
 * Checks the list of recently opened sites, which is stored as one string with one path per line,
 * newest first. The first tests pass such strings to pure functions for adding, removing, reading,
 * comparing and titling. The last one runs the same operations through a real QSettings object,
 * where the stored string carries the state from one call to the next.
 */
#include "ProjectModel/RecentSites.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(RecentSites, AddingPutsTheNormalizedFolderFirstOnce)
{
    // The trailing slash goes before comparing, so the stored "/Users/a/site" counts as the same
    // folder and moves to the front.
    EXPECT_EQ(RecentSites::adding("/Users/a/site/", "/Users/b/x\n/Users/a/site", 10), "/Users/a/site\n/Users/b/x");
    EXPECT_EQ(RecentSites::adding("/Users/a/x/../site", "", 10), "/Users/a/site");
    // A limit of 0 drops even the path being added.
    EXPECT_EQ(RecentSites::adding("/a", "/b\n/c", 0), "");
    // Other duplicates among the stored lines stay as they are.
    EXPECT_EQ(RecentSites::adding("/n", "/d\n/d/", 10), "/n\n/d\n/d/");

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("/site%1").arg(i);
    // Ten stored paths and the new one make eleven, so the oldest, "/site9", falls off. The
    // numbers hold only while the limit is 10.
    const QStringList after = RecentSites::paths(RecentSites::adding("/new", ten.join('\n'), RecentSites::limit));
    ASSERT_EQ(after.size(), 10);
    EXPECT_EQ(after.first(), "/new");
    EXPECT_EQ(after.last(), "/site8");
}

TEST(RecentSites, ReadingRemovingAndComparing)
{
    // Empty lines are skipped, but a line of two spaces counts as a path because nothing is
    // trimmed.
    EXPECT_EQ(RecentSites::paths("/a\n\n\n/b\n  \n"), QStringList({"/a", "/b", "  "}));
    EXPECT_TRUE(RecentSites::paths("").isEmpty());
    EXPECT_EQ(RecentSites::removing("/a/./site/", "/x\n/a/site\n/y\n/a/site/"), "/x\n/y");
    EXPECT_TRUE(RecentSites::isSame("/x/y", "/x/y/"));
    EXPECT_TRUE(RecentSites::isSame("/x/./y", "/x/y"));
    EXPECT_FALSE(RecentSites::isSame("/x/y", "/x/Y"));
    EXPECT_EQ(RecentSites::normalized("/"), "/");
}

TEST(RecentSites, TitlesTellSameNamedFoldersApartByTheirParent)
{
    EXPECT_EQ(RecentSites::titles({"/a/site", "/b/site/", "/c/other"}),
              QStringList({QString::fromUtf8("site – a"), QString::fromUtf8("site – b"), "other"}));
    EXPECT_EQ(RecentSites::titles({"/a/site"}), QStringList({"site"}));
    // A folder directly below the root has the root "/" as its parent.
    EXPECT_EQ(RecentSites::titles({"/site", "/a/site", "/"}),
              QStringList({QString::fromUtf8("site – /"), QString::fromUtf8("site – a"), "/"}));
    EXPECT_EQ(RecentSites::titles({"/x/a/site", "/y/a/site"}),
              QStringList({QString::fromUtf8("site – a"), QString::fromUtf8("site – a")}));
}

TEST(RecentSites, StoredInTheSettings)
{
    QSettings settings;
    // QSettings outlives the process, so a value left by an aborted run would otherwise spoil the
    // first check.
    settings.remove(RecentSites::key);
    EXPECT_TRUE(RecentSites::load(settings).isEmpty());
    RecentSites::remember("/w/one", settings);
    RecentSites::remember("/w/two/", settings);
    RecentSites::remember("/w/one", settings);
    EXPECT_EQ(settings.value("recentSites").toString(), "/w/one\n/w/two");
    RecentSites::forget("/w/one/", settings);
    EXPECT_EQ(RecentSites::load(settings), QStringList({"/w/two"}));
    settings.remove(RecentSites::key);
}

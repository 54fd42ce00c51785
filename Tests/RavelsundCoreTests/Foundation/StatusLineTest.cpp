#include "Foundation/StatusLine.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

// A save that began before a publication and ends after it: the
// publication's report stays; what either says while it runs shows only
// until an operation that began later reports.
TEST(StatusLine, aReportOfAnEarlierOperationNeverReplacesALaterOne)
{
    StatusLine line;
    const StatusLine::Ticket save = line.begin();
    const StatusLine::Ticket publication = line.begin();
    line.setRunning(publication, "Veröffentliche …");
    EXPECT_EQ(line.shown(), "Veröffentliche …");
    EXPECT_TRUE(line.write(publication, "Veröffentlicht"));
    line.endRunning(publication);
    EXPECT_FALSE(line.write(save, "Im Entwurf gesichert (noch nicht veröffentlicht)"));
    EXPECT_EQ(line.text(), "Veröffentlicht");
    EXPECT_EQ(line.shown(), "Veröffentlicht");
    // The same operation may report again, a later one replaces it.
    EXPECT_TRUE(line.write(publication, "Veröffentlicht · 2 Menüpunkte führen ins Leere"));
    EXPECT_TRUE(line.write(line.begin(), "In den Papierkorb gelegt"));
    EXPECT_EQ(line.shown(), "In den Papierkorb gelegt");
}

// What runs is shown over the report before it, the latest running one
// first; an operation that began later and reported hides it, and once all
// have ended the last report shows again.
TEST(StatusLine, aRunningOperationShowsUntilItEndsOrALaterOneReports)
{
    StatusLine line;
    line.write(line.begin(), "Git: Entwurf „entwurf“, live ist „main“");
    const StatusLine::Ticket sync = line.begin();
    line.setRunning(sync, "Gleiche mit dem Server ab …");
    EXPECT_EQ(line.shown(), "Gleiche mit dem Server ab …");
    const StatusLine::Ticket upload = line.begin();
    line.setRunning(upload, "Lade den Entwurf hoch …");
    EXPECT_EQ(line.shown(), "Lade den Entwurf hoch …");
    line.endRunning(upload);
    EXPECT_EQ(line.shown(), "Gleiche mit dem Server ab …");
    line.write(line.begin(), "Erst sichern, dann abgleichen");
    EXPECT_EQ(line.shown(), "Erst sichern, dann abgleichen");
    // The synchronisation ends with nothing to say: the report stays.
    line.endRunning(sync);
    EXPECT_EQ(line.shown(), "Erst sichern, dann abgleichen");
}

// The kinds and texts of conflicts, open conflicts and publish problems.

#include "Sync/MergeConflict.h"
#include "Sync/PublishBlocked.h"
#include "Sync/SyncReport.h"
#include "Sync/UnresolvedConflicts.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

// The kind follows from which parts are present. A field name decides first, even with no server
// or local value, as in the first row. Without one, a missing server value means deleted on the
// server, also when the local value is missing too; a missing local value alone means deleted
// locally, and with both present the body is in conflict.
TEST(SyncTypes, conflictKindsAndDescriptions)
{
    using Case = MergeConflict::Kind::Case;
    const QString path = "src/content/blog/a.md";
    struct Row
    {
        MergeConflict conflict;
        Case kind;
        QString description;
    } rows[] = {
        {{path, QString("title"), JSONValue(1), std::nullopt, std::nullopt}, Case::field, path + ": title"},
        {{path, std::nullopt, JSONValue("b"), std::nullopt, std::nullopt},
         Case::deletedOnServer,
         path + ": auf dem Server gelöscht"},
        {{path, std::nullopt, JSONValue("b"), JSONValue("s"), std::nullopt},
         Case::deletedLocally,
         path + ": lokal gelöscht"},
        {{path, std::nullopt, JSONValue("b"), JSONValue("s"), JSONValue("l")}, Case::body, path + ": Text"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.conflict.kind().kase, row.kind);
        EXPECT_EQ(row.conflict.description(), row.description);
        // The id equals the description, so a table of answers can be keyed by the displayed text.
        EXPECT_EQ(row.conflict.id(), row.description);
    }
    EXPECT_EQ(rows[0].conflict.kind().fieldName, "title");
}

TEST(SyncTypes, openConflictsAndPublishProblemsPrintTheirParts)
{
    const MergeConflict a{"a.md", QString("title"), {}, {}, {}}, b{"b.md", QString("date"), {}, {}, {}};
    // Fields come before files in one comma-separated list; with neither, the prefix remains with
    // its trailing space.
    EXPECT_EQ(UnresolvedConflicts({a, b}, {"s.css"}).message(), "Konflikte: a.md: title, b.md: date, s.css");
    EXPECT_EQ(UnresolvedConflicts({}, {}).message(), "Konflikte: ");

    // The number list does not show up in the description, while an entry's name is appended to
    // the path after a hash sign.
    const PublishProblem file{"src/content/blog/a.md", std::nullopt, "Pflichtfeld fehlt", QList<int>{0, 1}};
    const PublishProblem entry{"src/data/team.json", QString("anna"), "Bild fehlt", std::nullopt};
    EXPECT_EQ(file.description(), "src/content/blog/a.md: Pflichtfeld fehlt");
    EXPECT_EQ(entry.description(), "src/data/team.json#anna: Bild fehlt");
    EXPECT_EQ(PublishBlocked({file, entry}).message(),
              "Nicht veröffentlicht: src/content/blog/a.md: Pflichtfeld fehlt; src/data/team.json#anna: Bild fehlt");
    EXPECT_EQ(SyncReport(), (SyncReport{SyncReport::Action::nothing, {}, {}, 0}));
}

/*
 * Compares whole commit messages, built from lists of file changes, with the texts in a table.
 * Each case gives the changes and the paths that exist afterwards; make() turns them into the
 * three callbacks that the message builder asks, so no repository or file on disk is needed. Small
 * helper functions build the changes and keep the table readable. A separate test covers how a
 * pair of paths is shortened to the part that differs.
 */
#include "Git/CommitMessage.h"

#include "Support/CaseLabel.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Kind = FileChange::Kind;

namespace {

struct Case
{
    const char *name;
    std::vector<FileChange> changes;
    // Paths that count as present after the changes. The cases that move an entry into or out of
    // the trash list its new place here.
    QSet<QString> existing;
    QString expected;
    // GoogleTest finds this function by argument-dependent lookup and prints the case's name
    // instead of its raw bytes.
    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

// Entries are the Markdown files below blog/ or news/, also inside the trash;
// an entry's title is its file name in capitals.
QString make(const Case &c)
{
    const auto isEntry = [](const QString &path) {
        QString p = path;
        // With the trash prefix gone, an entry in the trash is judged by its former place:
        // .ravelsund/papierkorb/blog/a.md counts as blog/a.md.
        p.remove(QStringLiteral(".ravelsund/papierkorb/"));
        return (p.startsWith("blog/") || p.startsWith("news/")) && p.endsWith(".md");
    };
    // Takes the last path part up to its first dot: blog/a.md gives A. The capitals make a title
    // easy to tell from a path in the expected texts.
    const auto title = [](const QString &path) { return path.section('/', -1).section('.', 0, 0).toUpper(); };
    const auto exists = [&c](const QString &path) { return c.existing.contains(path); };
    return CommitMessage::make(c.changes, isEntry, title, exists);
}

class CommitMessageCases : public ::testing::TestWithParam<Case>
{
};

FileChange added(const char *p)
{
    return {p, Kind::added, {}};
}
FileChange modified(const char *p)
{
    return {p, Kind::modified, {}};
}
FileChange deleted(const char *p)
{
    return {p, Kind::deleted, {}};
}
// The change is filed under the new path, and the old one goes into the last field, which the
// other kinds leave empty.
FileChange renamed(const char *from, const char *to)
{
    return {to, Kind::renamed, QString(from)};
}

} // namespace

TEST_P(CommitMessageCases, buildsTheMessage)
{
    EXPECT_EQ(make(GetParam()).toStdString(), GetParam().expected.toStdString()) << GetParam().name;
}

// Limits to mind when changing the wording: without entries, five files are listed one by one and
// six are only counted; beside an entry, other files shrink to a count with its own singular form.
// Listed changes come in path order, whatever order they were given in. The tests are named by
// index because GoogleTest allows no spaces in test names, and the case names contain them.
INSTANTIATE_TEST_SUITE_P(
    Table, CommitMessageCases,
    ::testing::Values(
        Case{"empty", {}, {}, "Dateien aktualisiert"}, Case{"one new entry", {added("blog/a.md")}, {}, "Neu: A"},
        Case{"two modified entries in path order",
             {modified("blog/z.md"), modified("blog/b.md")},
             {},
             "2 Änderungen\n\n- Geändert: B\n- Geändert: Z"},
        Case{"rename into the trash",
             {renamed("blog/a.md", ".ravelsund/papierkorb/blog/a.md")},
             {".ravelsund/papierkorb/blog/a.md"},
             "In den Papierkorb: A"},
        Case{"deletion plus addition in the trash",
             {deleted("blog/a.md"), added(".ravelsund/papierkorb/blog/a.md")},
             {".ravelsund/papierkorb/blog/a.md"},
             "In den Papierkorb: A"},
        Case{"restore from the trash",
             {renamed(".ravelsund/papierkorb/blog/a.md", "blog/a.md")},
             {"blog/a.md"},
             "Wiederhergestellt: A"},
        Case{"purge", {deleted(".ravelsund/papierkorb/blog/a.md")}, {}, "Endgültig gelöscht: blog/a.md"},
        Case{"six images",
             {added("i/1.png"), added("i/2.png"), added("i/3.png"), added("i/4.png"), added("i/5.png"),
              added("i/6.png")},
             {},
             "6 Dateien geändert"},
        Case{"five images",
             {added("i/5.png"), added("i/1.png"), added("i/2.png"), added("i/3.png"), added("i/4.png")},
             {},
             "5 Änderungen\n\n- Neu: i/1.png\n- Neu: i/2.png\n- Neu: i/3.png\n- Neu: i/4.png\n- Neu: i/5.png"},
        Case{"other kinds without entries",
             {deleted("x.css"), renamed("a/b/logo.png", "a/c/logo.png")},
             {},
             "2 Änderungen\n\n- Umbenannt: b → c\n- Gelöscht: x.css"},
        Case{"one entry and one image",
             {modified("blog/a.md"), added("img/a.png")},
             {},
             "Geändert: A\n\nAußerdem eine weitere Datei (Bild, Code o. Ä.)"},
        Case{"one entry and three files",
             {added("img/a.png"), modified("blog/a.md"), added("img/b.png"), deleted("src/x.ts")},
             {},
             "Geändert: A\n\nAußerdem 3 weitere Dateien (Bilder, Code o. Ä.)"},
        Case{"rename within a folder", {renamed("blog/a.md", "blog/b.md")}, {}, "Umbenannt: B (a.md → b.md)"},
        Case{"move to another folder", {renamed("blog/x.md", "news/x.md")}, {}, "Umbenannt: X (blog → news)"},
        Case{"old path is the entry",
             {renamed("blog/a.md", "archiv/a.txt")},
             {},
             "Umbenannt: A (blog/a.md → archiv/a.txt)"},
        Case{"deleted entry is a bare path", {deleted("blog/a.md")}, {}, "Gelöscht: blog/a.md"}),
    [](const ::testing::TestParamInfo<Case> &info) { return "case" + std::to_string(info.index); });

// Equal paths have no differing part, yet a name still stands on both sides of the arrow; an empty
// side leaves the other path whole.
TEST(CommitMessage, shortPairKeepsWhatDiffers)
{
    EXPECT_EQ(CommitMessage::shortPair("a.md", "a.md"), "a.md → a.md");
    EXPECT_EQ(CommitMessage::shortPair("", "blog/a.md"), " → blog/a.md");
    EXPECT_EQ(CommitMessage::shortPair("blog/a.md", "blog/b.md"), "a.md → b.md");
    EXPECT_EQ(CommitMessage::shortPair("blog/2024/x.md", "news/2025/x.md"), "blog/2024 → news/2025");
    // The shared s at the front and m/x.md at the end both drop out, which leaves only a and b.
    EXPECT_EQ(CommitMessage::shortPair("s/a/m/x.md", "s/b/m/x.md"), "a → b");
}

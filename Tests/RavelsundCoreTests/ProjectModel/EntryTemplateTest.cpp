/*
 * Checks the path from the files a collection already has to the place and first values of a new
 * entry. detect() reads the habits of the existing paths into a template of layout, date prefix
 * and extension, slug() turns a title into a file name, path() joins both with a day, and
 * initialValues() fills the schema's fields from the same title, slug and date. The path helpers
 * and the search folding are tested beside it. Shared tables drive most checks, and each case
 * stands alone.
 */
#include "ProjectModel/EntryTemplate.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/EntryFolderPath.h"
#include "ProjectModel/EntrySearch.h"
#include "ProjectModel/PathText.h"

#include "Support/CaseLabel.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

struct PathCase
{
    const char *path;
    const char *lastComponent;
    const char *extension;
    const char *withoutExtension;
    // GoogleTest finds this friend by argument-dependent lookup and uses it to print the
    // parameter. Without it the struct would be shown as raw bytes.
    friend void PrintTo(const PathCase &c, std::ostream *os) { *os << caseLabel(c.path); }
};

class PathTextCases : public ::testing::TestWithParam<PathCase>
{
};

// The three functions treat a trailing slash differently. For "a.b/" the last component is "a.b"
// and its extension "b", yet deletingPathExtension returns the path unchanged, because the text
// does not end in that extension.
TEST_P(PathTextCases, SplitsAtSlashes)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(PathText::lastComponent(c.path), c.lastComponent) << c.path;
    EXPECT_EQ(PathText::pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(PathText::deletingPathExtension(c.path), c.withoutExtension) << c.path;
}

// A dot that opens or closes the last component starts no extension, so ".gitignore" and "notes."
// stay whole. A dot in a folder name does not count either, as "dir.old/file" shows, and of
// several dots the last one decides: "a.tar.gz" loses just "gz".
INSTANTIATE_TEST_SUITE_P(Cases, PathTextCases,
                         ::testing::Values(PathCase{"a/b/", "b", "", "a/b/"}, PathCase{"", "", "", ""},
                                           PathCase{"/", "", "", "/"}, PathCase{"//x//y.md", "y.md", "md", "//x//y"},
                                           PathCase{".gitignore", ".gitignore", "", ".gitignore"},
                                           PathCase{"notes.", "notes.", "", "notes."},
                                           PathCase{"dir.old/file", "file", "", "dir.old/file"},
                                           PathCase{"a.tar.gz", "a.tar.gz", "gz", "a.tar"},
                                           PathCase{"blog/post.md", "post.md", "md", "blog/post"},
                                           PathCase{"a.b/", "a.b", "b", "a.b/"},
                                           PathCase{"README", "README", "", "README"}));

// An index entry stands for its own folder, so it is grouped one level higher:
// "2024/reise/index.md" lands in "2024", next to "2024/reise.md". The name is compared with case,
// so "x/Index.md" is an ordinary file in "x". Empty components vanish, which turns "/a//b/c.md"
// into the folder "a/b".
TEST(EntryFolderPath, GroupsByFolderAndIndexEntries)
{
    const struct
    {
        const char *inCollection;
        const char *inSite;
        const char *folder;
    } cases[] = {
        {"2024/reise/index.md", "src/content/blog/2024/reise/index.md", "2024"},
        {"2024/reise.md", "src/content/blog/2024/reise.md", "2024"},
        {"reise.md", "src/content/blog/reise.md", ""},
        {"reise/index.md", "src/content/blog/reise/index.md", ""},
        {"index.md", "src/content/blog/index.md", ""},
        {"x/Index.md", "src/content/blog/x/Index.md", "x"},
        {"", "", ""},
        {"/a//b/c.md", "a/b/c.md", "a/b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryFolderPath::folder(c.inCollection, c.inSite), c.folder) << c.inCollection;
    // baseName follows the extension rules above: a hidden file keeps its name, a double extension
    // loses its last part, and a trailing slash is ignored.
    EXPECT_EQ(EntryFolderPath::baseName("a/.hidden"), ".hidden");
    EXPECT_EQ(EntryFolderPath::baseName("a/x.tar.gz"), "x.tar");
    EXPECT_EQ(EntryFolderPath::baseName("a/b/"), "b");
}

TEST(EntrySearch, FoldsAndMatchesEveryWord)
{
    EXPECT_TRUE(EntrySearch::words(" \t\n\u2028 ").isEmpty());
    // Without words there is nothing left to fail, so the match holds even for an entry that has
    // no texts.
    EXPECT_TRUE(EntrySearch::matches({}, {}));
    EXPECT_TRUE(EntrySearch::matches(EntrySearch::words("  "), {QString("x")}));
    EXPECT_EQ(EntrySearch::words("  Café\u00A0ÜBER\tＷｉｄｅ  "), QStringList({"cafe", "uber", "wide"}));

    const QStringList words = EntrySearch::words("Cafe bar");
    // A missing text is skipped and does not end the search: "cafe" is found in the first text and
    // "bar" in the third. With the first text alone "bar" has no place, so the next check fails to
    // match.
    EXPECT_TRUE(EntrySearch::matches(words, {QString("Das Café"), std::nullopt, QString("Bar")}));
    EXPECT_FALSE(EntrySearch::matches(words, {QString("Das Café")}));
    EXPECT_FALSE(EntrySearch::matches(words, {std::nullopt}));
    // The emoji lies outside the basic plane and takes two UTF-16 units. Folding has to keep that
    // pair intact while the É beside it loses its accent and its case.
    EXPECT_TRUE(EntrySearch::matches(EntrySearch::words("😀É"), {QString("Fest 😀é")}));
    // A word never spans two texts.
    EXPECT_FALSE(EntrySearch::matches(EntrySearch::words("ab"), {QString("a"), QString("b")}));
}

struct DetectCase
{
    // The paths are relative to the collection's folder, as "a/index.mdx" shows.
    QStringList existing;
    EntryTemplate expected;
    friend void PrintTo(const DetectCase &c, std::ostream *os)
    {
        *os << caseLabel(c.existing.join(QStringLiteral(", ")));
    }
};

class EntryTemplateDetection : public ::testing::TestWithParam<DetectCase>
{
};

// Layout, date prefix and extension are each compared with the expected template, and the failure
// message spells out the three parts.
TEST_P(EntryTemplateDetection, FollowsTheMajority)
{
    const DetectCase &c = GetParam();
    const EntryTemplate detected = EntryTemplate::detect(c.existing);
    EXPECT_EQ(detected, c.expected) << c.existing.join(", ").toStdString() << " gave layout " << int(detected.layout)
                                    << " prefix " << detected.datePrefix << " ext "
                                    << detected.fileExtension.toStdString();
}

using L = EntryTemplate::Layout;
// Ties go to the plainer choice. Two folders against two files give File, and one dated name out
// of two gives no prefix, while two out of three do. Among equally frequent extensions md comes
// first, then json before yaml. Names without an extension fall back to md. A date counts as a
// prefix when month and day have two digits and something follows the last hyphen, so
// "2024-01-02-.md" is undated. In the folder layout the folder's name carries the date.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryTemplateDetection,
    ::testing::Values(DetectCase{{}, {L::File, false, "md"}},
                      DetectCase{{"2024-01-02-a.md", "2024-03-04-b.md", "c.md"}, {L::File, true, "md"}},
                      DetectCase{{"a/index.mdx", "b/index.mdx", "c.md", "d.md"}, {L::File, false, "md"}},
                      DetectCase{{"a/index.mdx", "b/index.mdx", "c.md"}, {L::Folder, false, "mdx"}},
                      DetectCase{{"x.MD"}, {L::File, false, "md"}},
                      DetectCase{{"notes", "todo"}, {L::File, false, "md"}},
                      DetectCase{{"a.yaml", "b.json"}, {L::File, false, "json"}},
                      DetectCase{{"a.yaml", "b.json", "c.md"}, {L::File, false, "md"}},
                      DetectCase{{"2024-01-02-.md"}, {L::File, false, "md"}},
                      DetectCase{{"2024-1-02-x.md"}, {L::File, false, "md"}},
                      DetectCase{{"2024-05-01-trip/index.md"}, {L::Folder, true, "md"}},
                      DetectCase{{"2024-05-01-a.md", "b.md"}, {L::File, false, "md"}},
                      DetectCase{{"index.md"}, {L::Folder, false, "md"}}));

// Slugs spell German letters out, unlike the search folding: ü becomes ue and ß becomes ss, while
// other accents are dropped, so "Crème" gives "creme". A decomposed ü must be treated like the
// composed one, otherwise "München" would end as "munchen". Runs of other characters become one
// hyphen, with none at either end. A title without usable letters or digits gives an empty slug,
// which callers must expect.
TEST(EntryTemplate, Slugs)
{
    const struct
    {
        QString title;
        const char *slug;
    } cases[] = {
        {"Über uns", "ueber-uns"},
        {"Straße & Café: 2024!", "strasse-cafe-2024"},
        {"?!… – ", ""},
        {"--Hallo--", "hallo"},
        {QString::fromUtf8("Gru\xC3\x9F aus Mu\xCC\x88nchen"), "gruss-aus-muenchen"}, // decomposed ü
        {"ÄRGER ÖL", "aerger-oel"},
        {"Ｈｅｌｌｏ　Ｗｏｒｌｄ", "hello-world"},
        {"Crème brûlée", "creme-brulee"},
        {"日本 2", "2"},
        {"😀😀 Party", "party"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryTemplate::slug(c.title), c.slug) << c.title.toStdString();
}

TEST(EntryTemplate, PathsAndDays)
{
    const QDateTime may1(QDate(2024, 5, 1), QTime(8, 15), Qt::UTC);
    // The date goes on the folder's name in the folder layout and on the file's name otherwise;
    // the index file itself is never dated here.
    EXPECT_EQ(EntryTemplate(L::Folder, true, "mdx").path("reise", may1), "2024-05-01-reise/index.mdx");
    EXPECT_EQ(EntryTemplate(L::Folder, false, "md").path("reise", may1), "reise/index.md");
    EXPECT_EQ(EntryTemplate(L::File, true, "md").path("reise", may1), "2024-05-01-reise.md");
    EXPECT_EQ(EntryTemplate(L::File, false, "md").path("reise", may1), "reise.md");
    // The day is the UTC day, whatever the date's own zone.
    const QDateTime lateInBerlin(QDate(2024, 5, 1), QTime(23, 30), QTimeZone(QByteArray("Europe/Berlin")));
    // Berlin is two hours ahead of UTC in May, so 23:30 is 21:30 UTC on the same day.
    EXPECT_EQ(EntryTemplate::day(lateInBerlin), "2024-05-01");
    // Here 01:30 on 2 May is 23:30 UTC on 1 May, so the day moves back by one.
    const QDateTime earlyInBerlin(QDate(2024, 5, 2), QTime(1, 30), QTimeZone(QByteArray("Europe/Berlin")));
    EXPECT_EQ(EntryTemplate::day(earlyInBerlin), "2024-05-01");
}

// Builds a field from the properties these tests vary. The four optional arguments stay unset, so
// a test that needs a pattern assigns it afterwards.
Field field(const char *name, FieldKind kind, bool required = false)
{
    return Field(name, std::move(kind), required, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
}

// Keeps the order of the values, so comparing the result checks the sequence of the fields as well
// as which ones were filled.
QStringList keys(const std::vector<std::pair<QString, JSONValue>> &values)
{
    QStringList result;
    for (const auto &[key, value] : values)
        result << key;
    return result;
}

TEST(EntryTemplate, InitialValues)
{
    CollectionSchema schema;
    // The two required dates are to be filled and the optional "updated" is not. "tags" has no
    // initial value either, so both are missing from the expected keys.
    schema.fields = {field("title", FieldKind::text()),          field("slug", FieldKind::text()),
                     field("date", FieldKind::date(), true),     field("updated", FieldKind::date()),
                     field("draft", FieldKind::boolean()),       field("tags", FieldKind::list(FieldKind::text())),
                     field("published", FieldKind::date(), true)};
    // The 30 seconds and 250 milliseconds are there to show what a written timestamp keeps: the
    // seconds stay and the fraction goes.
    const QDateTime when(QDate(2024, 5, 1), QTime(8, 15, 30, 250), Qt::UTC);

    const auto values = EntryTemplate::initialValues(schema, "Über uns", "ueber-uns", when, std::nullopt);
    // The values follow the schema's order with the unfilled fields left out, so the indices below
    // count filled fields: "draft" is field 4 but value 3.
    EXPECT_EQ(keys(values), QStringList({"title", "slug", "date", "draft", "published"}));
    EXPECT_EQ(values[0].second, JSONValue("Über uns"));
    EXPECT_EQ(values[1].second, JSONValue("ueber-uns"));
    EXPECT_EQ(values[2].second, JSONValue("2024-05-01"));
    EXPECT_EQ(values[3].second, JSONValue(true));

    // The sample lends its form and not its time. It says 08:15:00, but the result has the 30
    // seconds of the given moment.
    const auto timed = EntryTemplate::initialValues(schema, "T", "t", when, QString("2024-05-01T08:15:00Z"));
    EXPECT_EQ(timed[2].second, JSONValue("2024-05-01T08:15:30Z"));
    const auto dayOnly = EntryTemplate::initialValues(schema, "T", "t", when, QString("2024-05-01"));
    EXPECT_EQ(dayOnly[2].second, JSONValue("2024-05-01"));
    // Dates written otherwise give the day the date picker shows, not a
    // time of day in UTC; a pattern that demands a time gets it.
    for (const QString sample : {"Jul 08 2022", "2024-05-01 08:15", "2024-13-01T08:15:00Z"}) {
        // The third sample has the shape of a timestamp, but month 13 is no date, so it is handled
        // like the free forms and gives the day.
        const auto written = EntryTemplate::initialValues(schema, "T", "t", when, sample);
        EXPECT_EQ(written[2].second, JSONValue("2024-05-01")) << sample.toStdString();
    }
    // This changes the shared schema, so it has to come after the checks that expect a plain day
    // for the same field. With no sample given, the pattern alone decides the form.
    schema.fields[2].pattern = "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?Z$";
    EXPECT_EQ(EntryTemplate::initialValues(schema, "T", "t", when, std::nullopt)[2].second,
              JSONValue("2024-05-01T08:15:30Z"));

    // "titel" wins over "name"; the title goes in whatever the kind; a slug
    // that is no text and a draft that is no boolean stay empty.
    CollectionSchema other;
    other.fields = {field("name", FieldKind::text()), field("titel", FieldKind::list(FieldKind::text())),
                    field("slug", FieldKind::choice({"a"})), field("draft", FieldKind::text())};
    const auto otherValues = EntryTemplate::initialValues(other, "Hallo", "hallo", when, std::nullopt);
    // The assertion stops the test on a mismatch, because the next line reads the first value.
    ASSERT_EQ(keys(otherValues), QStringList({"titel"}));
    // The title is stored as plain text although the field is a list; it is not wrapped in an
    // array.
    EXPECT_EQ(otherValues[0].second, JSONValue("Hallo"));

    CollectionSchema untitled;
    untitled.fields = {field("label", FieldKind::text())};
    // "label" is not taken as a title field, and there is no fallback to the first text field, so
    // nothing is filled.
    EXPECT_TRUE(EntryTemplate::initialValues(untitled, "x", "x", when, std::nullopt).empty());
}

} // namespace

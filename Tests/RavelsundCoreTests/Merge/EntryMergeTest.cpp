// The entry merge with the real script: fields one by one in name order, the
// body whole or line by line, the conflicts and exactly the script calls made.

#include "EntryDocuments/ScriptError.h"
#include "FileMergeFixture.h"

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// The closing fence follows the front matter directly, so frontMatter must be empty or end with
// its own line break. The body is appended untouched, and tests can therefore compare whole texts
// byte for byte.
QString entry(const QString &frontMatter, const QString &body)
{
    return QStringLiteral("---\n") + frontMatter + QStringLiteral("---\n") + body;
}

// The blank lines and the middle paragraph lie between the first and the third, so edits to those
// two never touch and can be merged line by line.
const QString baseBody = "Erster Absatz.\n\nZweiter Absatz.\n\nDritter Absatz.\n";

// The calls of one merge: one reading of the three versions, and one write
// when anything is written.
QStringList callsWith(bool write)
{
    // The names are compared as an ordered list, so a second reading, a second write or a write
    // before the reading fails the test as well.
    return write ? QStringList{"readEntries", "writeEntry"} : QStringList{"readEntries"};
}

// Adds nothing to the fixture; it only gives these tests a suite of their own, and with it their
// own recording engine.
class EntryMerge : public FileMergeFixture
{
};

TEST_F(EntryMerge, identicalTextsChangeNothing)
{
    const QString text = entry("title: A\n", baseBody);
    const auto outcome = sync().mergeEntry("a.md", text, text, text, answering());
    EXPECT_EQ(outcome, (SiteSync::EntryOutcome{text, {}, {}, {}}));
    // Even with nothing to merge the script reads the versions once, but no write may follow.
    EXPECT_EQ(recorder().names(), callsWith(false));
}

TEST_F(EntryMerge, carriesLocalFieldsInNameOrderOntoTheServersText)
{
    // Against this base the local side changes title and date, drops old and adds tags, while the
    // server changes only draft. No field is changed on both sides, so nothing can conflict.
    const QString base = entry("title: A\ndate: 2024-01-01\nold: x\ndraft: false\n", baseBody);
    const QString server = entry("title: A\ndate: 2024-01-01\nold: x\ndraft: true\n", baseBody);
    const QString local = entry("title: B\ndate: 2024-02-02\ntags: [a]\ndraft: false\n", baseBody);
    const auto outcome = sync().mergeEntry("p.md", base, server, local, answering());
    // The removed field old is listed like a changed one, while draft is missing because its
    // change was already in the server's text.
    EXPECT_EQ(outcome.autoMerged, QStringList({"p.md: date", "p.md: old", "p.md: tags", "p.md: title"}));
    EXPECT_TRUE(outcome.conflicts.empty());
    EXPECT_EQ(recorder().names(), callsWith(true));
    EXPECT_EQ(recorder().engine().callBlocking("data", {outcome.text}),
              JSONValue::parse(R"({"title":"B","date":"2024-02-02","draft":true,"tags":["a"]})"));
    // The fields are handled in name order, date before title, yet the text keeps the server's
    // order of lines: existing fields are replaced in place.
    EXPECT_TRUE(outcome.text.startsWith("---\ntitle: B\ndate: 2024-02-02\n")) << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.endsWith("---\n" + baseBody));
}

TEST_F(EntryMerge, removalIsFlaggedAndNullIsWrittenAsValue)
{
    // The base also serves as the server's version, so both differences, a removed and b set to
    // null, come from the local side alone.
    const QString base = entry("a: 1\nb: 1\n", "x\n");
    const QString local = entry("b: null\n", "x\n");
    const auto outcome = sync().mergeEntry("p.md", base, base, local, answering());
    EXPECT_EQ(outcome.text, local);
    const JSONValue calls = recorder().calls();
    // The next line indexes the second call, so a wrong count has to end the test here.
    ASSERT_EQ(calls.arrayValue()->size(), 2u);
    const JSONValue &write = (*calls.arrayValue())[1];
    EXPECT_EQ(*write.find("name"), JSONValue("writeEntry"));
    // Each write is a triple of name, value and removal flag. The value is null for a as well as
    // for b, so only the flag tells a removed field from one that holds null.
    EXPECT_EQ((*write.find("args")->arrayValue())[1], JSONValue::parse(R"([["a",null,true],["b",null,false]])"));
}

// The decision table, one field at a time: which cases conflict, with which
// values, and what each answer leaves in the text.
TEST_F(EntryMerge, fieldConflictsAndTheirAnswers)
{
    struct Case
    {
        const char *name;
        QString base, server, local; // front matter
        // Without an answer the conflict stays open and the server's state of the field stands,
        // even when that state is "removed". With an answer it counts as resolved instead.
        std::optional<MergeChoice> answer;
        QString expected; // front matter of the outcome
        int conflicts, resolved;
    } cases[] = {
        {"serverRemovedLocalUnchanged", "t: 1\nk: 1\n", "k: 1\n", "t: 1\nk: 1\n", std::nullopt, "k: 1\n", 0, 0},
        {"serverRemovedLocalChanged", "t: 1\nk: 1\n", "k: 1\n", "t: 2\nk: 1\n", std::nullopt, "k: 1\n", 1, 0},
        {"serverRemovedLocalChangedLocalWins", "t: 1\nk: 1\n", "k: 1\n", "t: 2\nk: 1\n", MergeChoice::local,
         "k: 1\nt: 2\n", 0, 1},
        {"sameValueAddedTwice", "k: 1\n", "k: 1\nt: 3\n", "k: 1\nt: 3\n", std::nullopt, "k: 1\nt: 3\n", 0, 0},
        {"differentValuesAdded", "k: 1\n", "k: 1\nt: 3\n", "k: 1\nt: 4\n", std::nullopt, "k: 1\nt: 3\n", 1, 0},
        {"listChangedBothWaysIsOneConflict", "t: [a, b]\n", "t: [a, b, c]\n", "t: [b]\n", MergeChoice::server,
         "t: [a, b, c]\n", 0, 1},
        {"oneAndOnePointZeroAreEqual", "t: 0\n", "t: 1\n", "t: 1.0\n", std::nullopt, "t: 1\n", 0, 0},
        {"textOneAndNumberOneDiffer", "t: 0\n", "t: 1\n", "t: \"1\"\n", std::nullopt, "t: 1\n", 1, 0},
    };
    // Some rows show finer rules. When the local side wins over a removal, t is written as a new
    // field and lands after k. A list is compared as a whole, so [a, b, c] against [b] is one
    // conflict and not one per element. With 1 against 1.0 the server's spelling stays, since the
    // values count as equal.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture collects questions over all merges of a test. Without clearing, the third
        // case would find the second case's question too and count 2 instead of 1.
        asked.clear();
        std::map<QString, MergeChoice> answers;
        if (c.answer)
            answers = {{"e.md: t", *c.answer}};
        const auto outcome = sync().mergeEntry("e.md", entry(c.base, "b\n"), entry(c.server, "b\n"),
                                               entry(c.local, "b\n"), answering(answers));
        EXPECT_EQ(outcome.text, entry(c.expected, "b\n"));
        EXPECT_EQ(int(outcome.conflicts.size()), c.conflicts);
        EXPECT_EQ(int(outcome.resolved.size()), c.resolved);
        // Each conflict is put to the callback exactly once, whether or not it gets an answer.
        EXPECT_EQ(asked.size(), size_t(c.conflicts + c.resolved));
        for (const MergeConflict &conflict : asked)
            EXPECT_EQ(conflict.description(), QString("e.md: t"));
    }
}

TEST_F(EntryMerge, conflictValuesAreAbsentWhereASideLacksTheField)
{
    sync().mergeEntry("e.md", entry("k: 1\n", ""), entry("k: 1\nt: 3\n", ""), entry("k: 1\nt: 4\n", ""), answering());
    ASSERT_EQ(asked.size(), 1u);
    // The base has no t, so its value is std::nullopt and not JSONValue(), which would mean a
    // field holding null. The field k is equal everywhere and raises no question.
    EXPECT_EQ(asked[0], (MergeConflict{"e.md", QString("t"), std::nullopt, JSONValue(3), JSONValue(4)}));
}

TEST_F(EntryMerge, bodies)
{
    // The server and clash both rewrite the first paragraph, so they overlap; local rewrites only
    // the third and can be joined with the server's version.
    const QString server = "Erster Absatz, Server.\n\nZweiter Absatz.\n\nDritter Absatz.\n";
    const QString local = "Erster Absatz.\n\nZweiter Absatz.\n\nDritter Absatz, lokal.\n";
    const QString clash = "Erster Absatz, lokal.\n\nZweiter Absatz.\n\nDritter Absatz.\n";
    const QString base = entry("t: 1\n", baseBody);

    // Only the local side changed the body here, so it is taken over as it is.
    auto outcome = sync().mergeEntry("b.md", base, entry("t: 1\n", baseBody), entry("t: 1\n", local), answering());
    EXPECT_EQ(outcome.text, entry("t: 1\n", local));
    EXPECT_EQ(outcome.autoMerged, QStringList({"b.md: Text"}));

    // Both sides changed the body, in different paragraphs, so the result holds both edits and
    // still counts as merged without a question.
    outcome = sync().mergeEntry("b.md", base, entry("t: 1\n", server), entry("t: 1\n", local), answering());
    EXPECT_EQ(outcome.text, entry("t: 1\n", "Erster Absatz, Server.\n\nZweiter Absatz.\n\nDritter Absatz, lokal.\n"));
    EXPECT_EQ(outcome.autoMerged, QStringList({"b.md: Text"}));

    // Overlapping: no answer keeps the server's body but the field changes stay.
    outcome = sync().mergeEntry("b.md", base, entry("t: 1\n", server), entry("t: 2\n", clash), answering());
    // The field and the body are decided separately: t: 2 comes from the local side although the
    // body stays the server's.
    EXPECT_EQ(outcome.text, entry("t: 2\n", server));
    ASSERT_EQ(outcome.conflicts.size(), 1u);
    EXPECT_EQ(outcome.conflicts[0],
              (MergeConflict{"b.md", std::nullopt, JSONValue(baseBody), JSONValue(server), JSONValue(clash)}));
    EXPECT_EQ(outcome.conflicts[0].description(), QString("b.md: Text"));

    // The answer applies to the whole body: the local text replaces the server's.
    outcome = sync().mergeEntry("b.md", base, entry("t: 1\n", server), entry("t: 1\n", clash),
                                answering({{"b.md: Text", MergeChoice::local}}));
    EXPECT_EQ(outcome.text, entry("t: 1\n", clash));
    EXPECT_EQ(outcome.resolved.size(), 1u);
}

TEST_F(EntryMerge, noFrontMatterMergesOnlyBodies)
{
    // The result has no fences either: merging bodies does not add an empty front matter.
    const auto outcome = sync().mergeEntry("n.md", "a\n", "a\n", "b\n", answering());
    EXPECT_EQ(outcome.text, QString("b\n"));
    EXPECT_EQ(outcome.autoMerged, QStringList({"n.md: Text"}));
}

TEST_F(EntryMerge, canonicallyEqualBodiesAreNoChange)
{
    // Both sides turned "Cafe" into the same word, once with a single code point and once with e
    // plus a combining accent. That counts as the same change, and the server's code points are
    // kept exactly.
    const QString composed = entry("t: 1\n", "Caf\u00e9\n"), decomposed = entry("t: 1\n", "Cafe\u0301\n");
    const auto outcome = sync().mergeEntry("c.md", entry("t: 1\n", "Cafe\n"), composed, decomposed, answering());
    EXPECT_EQ(outcome.text, composed);
    EXPECT_TRUE(outcome.autoMerged.isEmpty());
    EXPECT_TRUE(outcome.conflicts.empty());
}

TEST_F(EntryMerge, aFailingWriteFailsTheWholeMergeBeforeTheBodyIsAsked)
{
    recorder().failOn("writeEntry", 1);
    const QString base = entry("a: 1\nb: 1\nc: 1\n", baseBody);
    // Both sides replace the body differently, which would need a question, while the fields
    // change only locally. Any entry in asked could therefore only come from the body.
    const QString server = entry("a: 1\nb: 1\nc: 1\n", "Server.\n");
    EXPECT_THROW(sync().mergeEntry("f.md", base, server, entry("a: 2\nb: 2\nc: 2\n", "Lokal.\n"), answering()),
                 ScriptError);
    EXPECT_TRUE(asked.empty());
}

// The writes go to the script in one call; the text must be byte for byte
// what single "setField" calls in name order and a "setBody" call give.
TEST_F(EntryMerge, oneWriteGivesTheTextOfSingleWrites)
{
    struct Case
    {
        const char *name;
        QString base, server, local;
    } cases[] = {
        {"crlfAndBody", "---\r\nb: 1\r\nz: [1, 2]\r\n---\r\nText\r\n",
         "---\r\nb: 1\r\nz: [1, 2]\r\n---\r\nText\r\nServer\r\n",
         "---\r\na: neu\r\nb: 2 # Kommentar\r\nz: [1, 3]\r\n---\r\nLokal\r\nText\r\n"},
        {"noFinalBreakAndRemoval", "---\nx: 1\ny: 2\n---", "---\nx: 1\ny: 2\nw: 0\n---", "---\nx: 5\n---"},
        {"noFrontMatterYet", "Nur Text\n", "Nur Text\n", "---\ntitle: \"Neu: mit Doppelpunkt\"\nn: null\n---\nNur Text\n"},
        {"nestedAndMultiLine", "---\nm:\n  a: 1\n  b: 2\nt: x\n---\n", "---\nm:\n  a: 1\n  b: 2\nt: x\n---\n",
         "---\nm:\n  a: 1\n  b: 3\n  c: [x]\nt: \"zwei\\nZeilen\"\n---\n"},
        {"emptyFrontMatter", "---\n---\nA\n", "---\n---\nA\nB\n", "---\nq: 1\n---\nA\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = sync().mergeEntry("e.md", c.base, c.server, c.local, answering());
        // The replay below repeats only what autoMerged lists, so it is a valid comparison only
        // for merges without conflicts.
        ASSERT_TRUE(outcome.conflicts.empty());

        ScriptEngine &engine = recorder().engine();
        // Reads a text's fields through the script; data that is not an object counts as no
        // fields.
        const auto fields = [&](const QString &text) {
            const JSONValue data = engine.callBlocking("data", {text});
            return data.objectValue() ? *data.objectValue() : JSONValue::Object();
        };
        // Names from the base and the local version suffice: a field only the server has, such as
        // w in the second case, is already in the text the replay starts from.
        const JSONValue::Object b = fields(c.base), l = fields(c.local);
        QStringList names;
        for (const auto &[name, value] : b)
            names << name;
        for (const auto &[name, value] : l)
            names << name;
        names.sort();
        names.removeDuplicates();
        QString expected = c.server;
        for (const QString &name : names) {
            if (outcome.autoMerged.contains("e.md: " + name)) {
                const auto value = l.find(name);
                // A name that comes from the base but is missing locally was removed, which is
                // passed as null with the flag set.
                const bool removed = value == l.end();
                // Each call works on the text the previous one returned, so the order of names
                // matters for where new fields land.
                expected = *engine.callBlocking("setField", {expected, name, removed ? JSONValue() : value->second,
                                                             removed})
                                .find("text")
                                ->stringValue();
            }
        }
        if (outcome.autoMerged.contains("e.md: Text")) {
            // The body is written last, onto the text with all field changes. value() throws when
            // the line merge refuses, which the check for conflicts above rules out.
            const QString body = SiteSync::mergeLines(*engine.callBlocking("body", {c.base}).stringValue(),
                                                      *engine.callBlocking("body", {c.server}).stringValue(),
                                                      *engine.callBlocking("body", {c.local}).stringValue())
                                     .value();
            expected = *engine.callBlocking("setBody", {expected, body}).stringValue();
        }
        // Without this a merge that took nothing over would pass by comparing the server's text
        // with itself.
        EXPECT_GT(outcome.autoMerged.size(), 0);
        EXPECT_EQ(outcome.text, expected);
    }
}

} // namespace

// The data-file and document merges with the real script: which entries and
// values are written, with exactly which calls, and when no merge applies.

#include "EntryDocuments/ScriptError.h"
#include "FileMergeFixture.h"

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

const QString base = R"([
  {"id": "a", "title": "A", "n": 1},
  {"id": "b", "title": "B", "n": 1},
  {"id": "c", "title": "C", "n": 1}
]
)";

QString replaced(QString text, const QString &from, const QString &to)
{
    return text.replace(from, to);
}

class DataFileMerge : public FileMergeFixture
{
protected:
    std::optional<SiteSync::EntryOutcome> merge(const QString &server, const QString &local,
                                                std::map<QString, MergeChoice> answers = {})
    {
        return sync().mergeDataFile("d.json", DataFile::Format::Json, base, server, local, answering(answers));
    }
    QStringList writes()
    {
        QStringList result;
        const JSONValue calls = recorder().calls();
        for (const JSONValue &call : *calls.arrayValue()) {
            const QString name = *call.find("name")->stringValue();
            if (name == "setDataEntry" || name == "removeDataEntry")
                result << name + " " + *(*call.find("args")->arrayValue())[2].stringValue();
        }
        return result;
    }
    JSONValue entries(const QString &text)
    {
        JSONValue result = recorder().engine().callBlocking("dataFile", {text, "json"});
        return *result.find("entries");
    }
};

TEST_F(DataFileMerge, carriesEntriesAndFieldsAsTheCasesSay)
{
    struct Case
    {
        const char *name;
        QString server, local;
        QStringList autoMerged, writes;
        const char *entries; // expected entries of the outcome's text
    } cases[] = {
        {"otherEntryChangedOnServer",
         replaced(base, "\"C\"", "\"C2\""),
         replaced(base, "\"title\": \"A\"", "\"title\": \"A2\""),
         {"d.json: a"},
         {"setDataEntry a"},
         R"([{"id":"a","data":{"id":"a","title":"A2","n":1}},{"id":"b","data":{"id":"b","title":"B","n":1}},{"id":"c","data":{"id":"c","title":"C2","n":1}}])"},
        {"differentFieldsOfOneEntry",
         replaced(base, "\"A\", \"n\": 1", "\"A\", \"n\": 2"),
         replaced(base, "\"title\": \"A\"", "\"title\": \"A2\""),
         {"d.json: a › title"},
         {"setDataEntry a"},
         R"([{"id":"a","data":{"id":"a","title":"A2","n":2}},{"id":"b","data":{"id":"b","title":"B","n":1}},{"id":"c","data":{"id":"c","title":"C","n":1}}])"},
        {"removedLocally",
         replaced(base, "\"C\"", "\"C2\""),
         replaced(base, "  {\"id\": \"b\", \"title\": \"B\", \"n\": 1},\n", ""),
         {"d.json: b (entfernt)"},
         {"removeDataEntry b"},
         R"([{"id":"a","data":{"id":"a","title":"A","n":1}},{"id":"c","data":{"id":"c","title":"C2","n":1}}])"},
        {"addedLocallyAndOnServer",
         replaced(base, "\"n\": 1}\n]", "\"n\": 1},\n  {\"id\": \"s\", \"title\": \"S\"}\n]"),
         replaced(base, "\"n\": 1}\n]", "\"n\": 1},\n  {\"id\": \"l\", \"title\": \"L\"}\n]"),
         {"d.json: l (neu)"},
         {"setDataEntry l"},
         R"([{"id":"a","data":{"id":"a","title":"A","n":1}},{"id":"b","data":{"id":"b","title":"B","n":1}},{"id":"c","data":{"id":"c","title":"C","n":1}},{"id":"s","data":{"id":"s","title":"S"}},{"id":"l","data":{"id":"l","title":"L"}}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder().reset();
        const auto outcome = merge(c.server, c.local);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->autoMerged, c.autoMerged);
        EXPECT_TRUE(outcome->conflicts.empty());
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(entries(outcome->text), JSONValue::parse(c.entries)) << outcome->text.toStdString();
    }
}

TEST_F(DataFileMerge, contestedFieldAskedAndAnswered)
{
    const QString server = replaced(replaced(base, "\"A\"", "\"Server\""), "\"C\"", "\"C2\"");
    const QString local = replaced(replaced(base, "\"A\"", "\"Lokal\""), "\"B\"", "\"B2\"");

    auto outcome = merge(server, local, {{"d.json: a › title", MergeChoice::local}});
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->resolved.size(), 1u);
    EXPECT_EQ(outcome->resolved[0],
              (MergeConflict{"d.json", QString("a › title"), JSONValue("A"), JSONValue("Server"), JSONValue("Lokal")}));
    EXPECT_EQ(writes(), QStringList({"setDataEntry a", "setDataEntry b"}));
    EXPECT_EQ(asked.size(), 1u);

    recorder().reset();
    outcome = merge(server, local);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text, server);
    EXPECT_EQ(outcome->conflicts.size(), 1u);
    EXPECT_EQ(outcome->autoMerged, QStringList({"d.json: b"}));
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(DataFileMerge, eachContestedPlaceIsAskedSeparately)
{
    const QString server = replaced(replaced(base, "\"A\"", "\"A-s\""), "\"B\"", "\"B-s\"");
    const QString local = replaced(replaced(base, "\"A\"", "\"A-l\""), "\"B\"", "\"B-l\"");
    const auto outcome = merge(server, local, {{"d.json: b › title", MergeChoice::local}});
    ASSERT_TRUE(outcome);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(outcome->conflicts.size(), 1u);
    EXPECT_EQ(outcome->conflicts[0].field, QString("a › title"));
    EXPECT_EQ(outcome->resolved.size(), 1u);
    EXPECT_EQ(outcome->text, server);
}

TEST_F(DataFileMerge, noMergeForUnreadableSidesOrDifferentShapes)
{
    EXPECT_EQ(merge(base, "[{\"id\": "), std::nullopt);
    EXPECT_EQ(merge(base, R"({"a": {"title": "A"}})"), std::nullopt);
    EXPECT_TRUE(asked.empty());
}

TEST_F(DataFileMerge, unchangedAgainstTheServerMakesNoWrite)
{
    const QString server = replaced(base, "\"C\"", "\"C2\"");
    const auto outcome = merge(server, base);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text, server);
    EXPECT_EQ(recorder().names(), QStringList({"dataFile", "dataFile", "dataFile"}));
}

class DocumentMerge : public FileMergeFixture
{
protected:
    std::optional<SiteSync::EntryOutcome> merge(const QString &b, const QString &s, const QString &l,
                                                std::map<QString, MergeChoice> answers = {})
    {
        return sync().mergeDocument("doc.yaml", DataFile::Format::Yaml, b, s, l, answering(answers));
    }
    QStringList writeCalls()
    {
        QStringList result;
        for (const QString &name : recorder().names()) {
            if (name != "readDocument")
                result << name;
        }
        return result;
    }
};

TEST_F(DocumentMerge, casesOfOneDocument)
{
    const QString b = "title: A\ndescription: D\nextra: 1\n";
    struct Case
    {
        const char *name;
        QString server, local;
        std::optional<MergeChoice> answer;
        QStringList autoMerged;
        int resolved, conflicts;
        bool writes;
        const char *values; // of the outcome's text
    } cases[] = {
        {"differentFields",
         "title: A\ndescription: D2\nextra: 1\n",
         "title: T\ndescription: D\nextra: 1\n",
         std::nullopt,
         {"doc.yaml: title"},
         0,
         0,
         true,
         R"({"title":"T","description":"D2","extra":1})"},
        {"sameFieldServerWins",
         "title: S\ndescription: D\nextra: 1\n",
         "title: L\ndescription: D\nextra: 1\n",
         MergeChoice::server,
         {},
         1,
         0,
         false,
         R"({"title":"S","description":"D","extra":1})"},
        {"sameFieldLocalWins",
         "title: S\ndescription: D\nextra: 1\n",
         "title: L\ndescription: D\nextra: 1\n",
         MergeChoice::local,
         {},
         1,
         0,
         true,
         R"({"title":"L","description":"D","extra":1})"},
        {"sameFieldUndecided",
         "title: S\ndescription: D\nextra: 1\n",
         "title: L\ndescription: D\nextra: 1\n",
         std::nullopt,
         {},
         0,
         1,
         false,
         R"({"title":"S","description":"D","extra":1})"},
        {"fieldRemovedLocally",
         "title: A\ndescription: D2\nextra: 1\n",
         "title: A\ndescription: D\n",
         std::nullopt,
         {"doc.yaml: extra"},
         0,
         0,
         true,
         R"({"title":"A","description":"D2"})"},
        {"onlyServerChanged",
         "title: A\ndescription: D2\nextra: 1\n",
         b,
         std::nullopt,
         {},
         0,
         0,
         false,
         R"({"title":"A","description":"D2","extra":1})"},
        {"serverChangedOnlyLayout",
         "title:   A\ndescription: D\nextra: 1   # eins\n",
         "title: A\ndescription: D\nextra: 2\n",
         std::nullopt,
         {"doc.yaml: "},
         0,
         0,
         true,
         R"({"title":"A","description":"D","extra":2})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder().reset();
        std::map<QString, MergeChoice> answers;
        if (c.answer)
            answers = {{"doc.yaml: title", *c.answer}};
        const auto outcome = merge(b, c.server, c.local, answers);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->autoMerged, c.autoMerged);
        EXPECT_EQ(int(outcome->resolved.size()), c.resolved);
        EXPECT_EQ(int(outcome->conflicts.size()), c.conflicts);
        EXPECT_EQ(writeCalls(), c.writes ? QStringList{"setDocument"} : QStringList{});
        if (!c.writes) {
            EXPECT_EQ(outcome->text, c.server);
        }
        EXPECT_EQ(recorder().engine().callBlocking("readDocument", {outcome->text, "yaml"}),
                  JSONValue::parse(c.values));
    }
}

TEST_F(DocumentMerge, unreadableSideIsNoMerge)
{
    EXPECT_EQ(merge("title: [\n", "title: A\n", "title: B\n"), std::nullopt);
    EXPECT_TRUE(asked.empty());
}

TEST_F(DocumentMerge, failingWriteIsThrown)
{
    recorder().failOn("setDocument", 1);
    EXPECT_THROW(merge("a: 1\n", "a: 1\n", "a: 2\n"), ScriptError);
}

} // namespace

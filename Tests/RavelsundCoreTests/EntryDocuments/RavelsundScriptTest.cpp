// The real script in the real engine, on fixture files: front matter field
// writes that keep the layout, bodies byte for byte, data files of every
// shape, property order and validation against Astro-shaped schemas.

#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptError.h"
#include "Support/AwaitTask.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

// Reads a fixture file as UTF-8 text. It is opened without the text flag, so Qt leaves the line
// ends as they are in the file. A missing file throws instead of giving an empty text that a test
// might misread as a result.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(RAVELSUND_FIXTURES_DIR "/EntryDocuments/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return QString::fromUtf8(file.readAll());
}

// The lines of b that differ from a, compared from both ends.
QStringList changedLines(const QString &a, const QString &b)
{
    // For a = "x, y, z" and b = "x, q, z", one item a line, front and back both become 1 and the
    // result is {"q", "-y"}. When a change touches two separate places, the equal lines between
    // them are listed too, once as new and once as old.
    const QStringList x = a.split(u'\n'), y = b.split(u'\n');
    qsizetype front = 0;
    while (front < x.size() && front < y.size() && x[front] == y[front])
        ++front;
    // Lines already counted from the front are left out here, so that no line is counted twice.
    // With a = "k, k" and b = "k", one item a line, front is 1 and back stays 0, which gives
    // {"-k"}.
    qsizetype back = 0;
    while (back < x.size() - front && back < y.size() - front && x[x.size() - 1 - back] == y[y.size() - 1 - back])
        ++back;
    return y.mid(front, y.size() - front - back) +
           x.mid(front, x.size() - front - back).replaceInStrings(QRegularExpression("^"), "-");
}

// Shares one engine among the tests of the suite. The calls get the whole text as an argument and
// hand back a new one, so each test starts from its own text and not from what an earlier test
// wrote.
class RavelsundScript : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_engine = new ScriptEngine(); }
    // The pointer is cleared after the delete, so that nothing keeps a dangling engine between
    // this and a later SetUpTestSuite, as happens when GoogleTest repeats the run.
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    static ScriptEngine &engine() { return *s_engine; }

    // Writes one field without a schema and waits for the result. A value of std::nullopt removes
    // the field, which is not the same as writing a null value. A ScriptError from the engine
    // comes out of the wait as an exception, which scriptError relies on.
    static FieldWrite setField(const QString &name, std::optional<JSONValue> value, const QString &text)
    {
        return awaitTask(engine().setField(name, std::move(value), text));
    }
    static JSONValue data(const QString &text) { return awaitTask(engine().data(text)); }

    // Runs the action and returns the message of the ScriptError it throws. Without an error the
    // result is the text "no error", so a comparison fails with a readable value. Other exceptions
    // pass through and fail the test themselves.
    static QString scriptError(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const ScriptError &error) {
            return error.message();
        }
        return QStringLiteral("no error");
    }

private:
    static inline ScriptEngine *s_engine = nullptr;
};

} // namespace

TEST_F(RavelsundScript, FieldWritesTouchOnlyTheLinesOfThatField)
{
    const QString entry = fixture("odd-frontmatter.md");
    struct Case
    {
        const char *field;
        std::optional<JSONValue> value;
        // Tells which way the write went: an edit in place, an added field, a removed field or no
        // change at all. It is checked next to the text, because the same text could also come
        // about by another way.
        WriteMethod method;
        QStringList changed; // new lines, then "-" and the old lines they replace
    };
    // The title cases keep the three blanks, the single quotes and the comment of the line, and so
    // "It's 5" needs its apostrophe doubled. The text "true" gets quotes that the old date did not
    // have, since without them it would read back as a boolean.
    const std::vector<Case> cases{
        {"title",
         JSONValue("Wir sind umgezogen"),
         WriteMethod::Cst,
         {"title:   'Wir sind umgezogen'   # kurz halten", "-title:   'Wir ziehen um!'   # kurz halten"}},
        {"title",
         JSONValue("It's 5"),
         WriteMethod::Cst,
         {"title:   'It''s 5'   # kurz halten", "-title:   'Wir ziehen um!'   # kurz halten"}},
        {"description",
         JSONValue("Neu: \"Büro\" # 2"),
         WriteMethod::Cst,
         {R"(description: "Neu: \"Büro\" # 2")", R"(-description: "Alles zum neuen Büro: Adresse, Zeiten & mehr")"}},
        {"pubDate", JSONValue("2024-04-01"), WriteMethod::Cst, {"pubDate: 2024-04-01", "-pubDate: 2024-03-01"}},
        {"pubDate", JSONValue("true"), WriteMethod::Cst, {"pubDate: \"true\"", "-pubDate: 2024-03-01"}},
        {"rating", JSONValue(3), WriteMethod::Cst, {"rating: 3", "-rating: 4.5"}},
        {"draft", JSONValue(true), WriteMethod::Cst, {"draft: true", "-draft: false"}},
        {"tags",
         JSONValue(JSONValue::Array{"news", "büro", "neu"}),
         WriteMethod::Cst,
         {"tags: [news, büro, neu]   # Schlagworte", "-tags: [news, büro]   # Schlagworte"}},
        {"seo",
         JSONValue::parse(R"({"title":"Umzug 2024","image":"./umzug.jpg"})"),
         WriteMethod::Cst,
         {"  title: Umzug 2024", "-  title: Umzug"}},
        // Dropping the first key of a nested mapping leaves the next key's
        // line and indentation alone.
        {"seo", JSONValue::parse(R"({"image":"./umzug.jpg"})"), WriteMethod::Cst, {"-  title: Umzug"}},
        {"author", JSONValue("Jana"), WriteMethod::Append, {"author: Jana"}},
        {"links",
         JSONValue::parse(R"([{"url":"/a","label":"A"}])"),
         WriteMethod::Append,
         {"links:", "  - label: A", "    url: /a"}},
        {"rating", std::nullopt, WriteMethod::Remove, {"-rating: 4.5"}},
        {"tags", std::nullopt, WriteMethod::Remove, {"-tags: [news, büro]   # Schlagworte"}},
        {"title", JSONValue("Wir ziehen um!"), WriteMethod::Unchanged, {}},
        {"pubDate", JSONValue("2024-03-01"), WriteMethod::Unchanged, {}},
        {"rating", JSONValue(4.5), WriteMethod::Unchanged, {}},
        {"nirgends", std::nullopt, WriteMethod::Unchanged, {}},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.field);
        // Each case starts from the untouched fixture, so the cases do not build on one another
        // and their order does not matter.
        const FieldWrite write = setField(name, c.value, entry);
        EXPECT_EQ(write.method, c.method) << c.field;
        EXPECT_EQ(changedLines(entry, write.text), c.changed) << c.field << "\n" << write.text.toStdString();
        // The new text reads back as the old data with exactly that change.
        JSONValue expected = data(entry);
        // The expected data is the old data with this one change made by hand. Comparing whole
        // objects also catches a write that damages a neighbouring field. For a field that does
        // not exist, the erase does nothing and the data must be equal.
        if (c.value)
            (*expected.objectValue())[name] = *c.value;
        else
            expected.objectValue()->erase(name);
        EXPECT_EQ(data(write.text), expected) << c.field;
        EXPECT_EQ(awaitTask(engine().body(write.text)), awaitTask(engine().body(entry))) << c.field;
    }
}

// A text written without quotes must read back as that text in every YAML
// reader a site may use: whatever YAML 1.1 or 1.2 reads as a boolean, a
// number or null is quoted always; a date only where the schema asks for a
// string, since a date field wants its value unquoted.
TEST_F(RavelsundScript, TextsThatReadAsAnotherTypeAreQuoted)
{
    // This choice of formats is what marks a date field in the cases below. A plain string with
    // the format "date-time", like "published", still counts as a text field and gets quotes.
    const JSONValue dateChoices =
        JSONValue::parse(R"({"anyOf":[{"type":"string","format":"date-time"},{"type":"string","format":"date"},)"
                         R"({"type":"integer","format":"unix-time"}]})");
    JSONValue::Object properties{
        {"title", JSONValue::parse(R"({"type":"string"})")},
        {"published", JSONValue::parse(R"({"type":"string","format":"date-time"})")},
        {"date", dateChoices},
        {"meta", JSONValue::parse(R"({"type":"object","properties":{"when":{"type":"string"}}})")},
        {"tags", JSONValue::parse(R"({"type":"array","items":{"type":"string"}})")},
    };
    // The root holds nothing but a reference, and the properties are filled in below the
    // definition it points to. A lookup that did not follow "$ref" would find no field types and
    // leave the dates in text fields unquoted.
    const JSONValue schema = JSONValue::parse(R"({"$ref":"#/definitions/blog","definitions":{"blog":{}}})");
    JSONValue withRef = schema;
    (*(*(*withRef.objectValue())["definitions"].objectValue())["blog"].objectValue())["properties"] =
        JSONValue(properties);
    const QString entry = "---\ntitle: Hallo\npublished: \"2024-01-01T10:00:00Z\"\ndate: 2024-01-01\n---\nText\n";

    // Read by some YAML reader as another type: quoted with or without a
    // schema, edited in place and added alike.
    for (const char *text :
         {"yes",  "No",    "on",    "OFF",  "y",   "n",  "null", "Null", "~",   "true",   "False", "0x1F",  "0o17",
          "0777", "0b101", "1_000", "1:20", "+12", "-0", "12.",  ".5",   "1e3", "1.5E+3", ".inf",  "-.Inf", ".NaN"}) {
        // An empty JSONValue stands for no schema. The field "code" is not among the schema's
        // properties, so its quotes have to come from the text alone. "1:20", for example, is a
        // base-60 number in YAML 1.1 and would be read as 80.
        for (const JSONValue &given : {JSONValue(), withRef}) {
            const FieldWrite edited = awaitTask(engine().setField("title", JSONValue(text), entry, given));
            // The old title is plain, so the quotes in the new line come from the value and are
            // not carried over from the line before.
            EXPECT_EQ(changedLines(entry, edited.text),
                      (QStringList{QString("title: \"%1\"").arg(text), "-title: Hallo"}))
                << text;
            const FieldWrite added = awaitTask(engine().setField("code", JSONValue(text), entry, given));
            EXPECT_TRUE(added.text.contains(QString("\ncode: \"%1\"\n").arg(text))) << added.text.toStdString();
            EXPECT_EQ(data(added.text)["code"], JSONValue(text)) << text;
        }
    }

    struct Case
    {
        const char *field;
        JSONValue value;
        bool withSchema;
        // The expected line without its line end, but with its indentation. It is searched for
        // between two line ends, so quotes or blanks too many make the case fail.
        const char *line;
    };
    // The field "meta" is not in the entry yet, so its case also shows that the type of a nested
    // property is looked up when a whole object is added. "0x" has no digits after its prefix and
    // "1.2.3" has one point too many, so neither is a number.
    const std::vector<Case> cases{
        // A string field holding a date-time or a date: quoted.
        {"title", JSONValue("2026-12-17T08:52:44Z"), true, "title: \"2026-12-17T08:52:44Z\""},
        {"title", JSONValue("2026-12-17"), true, "title: \"2026-12-17\""},
        {"title", JSONValue("2026-12-17 08:52:44"), true, "title: \"2026-12-17 08:52:44\""},
        {"published", JSONValue("2026-12-17T08:52:44Z"), true, "published: \"2026-12-17T08:52:44Z\""},
        {"meta", JSONValue::parse(R"({"when":"2026-12-17"})"), true, "  when: \"2026-12-17\""},
        // A date field keeps its date unquoted, so it is read as a date.
        {"date", JSONValue("2026-12-17T08:52:44Z"), true, "date: 2026-12-17T08:52:44Z"},
        // Without a schema nothing tells a date field from a text field.
        {"title", JSONValue("2026-12-17"), false, "title: 2026-12-17"},
        // Texts every reader reads as texts stay plain.
        {"title", JSONValue("Yesterday"), true, "title: Yesterday"},
        {"title", JSONValue("0x"), true, "title: 0x"},
        {"title", JSONValue("1.2.3"), true, "title: 1.2.3"},
    };
    for (const Case &c : cases) {
        const FieldWrite write =
            awaitTask(engine().setField(c.field, c.value, entry, c.withSchema ? withRef : JSONValue()));
        EXPECT_TRUE(write.text.contains(QString("\n%1\n").arg(c.line))) << c.line << "\n" << write.text.toStdString();
        // The value must read back as the same text, with or without quotes. The unquoted date
        // also comes back as a string here, because the engine's own reader does not turn it into
        // another type.
        EXPECT_EQ(data(write.text)[c.field], c.value) << c.line;
    }

    // A new entry: its pre-filled date-time in a string field is quoted, the
    // date of a date field is not.
    const QString created =
        awaitTask(engine().newEntryText({{"title", JSONValue("2026")},
                                         {"published", JSONValue("2026-12-17T08:52:44Z")},
                                         {"date", JSONValue("2026-12-17")},
                                         {"tags", JSONValue(JSONValue::Array{"on", "2026-12-17", "x"})}},
                                        withRef));
    // The title is quoted because "2026" alone would be a number. In the list, "on" is quoted as a
    // boolean of YAML 1.1 and the date because the schema's items are strings, while "x" needs no
    // quotes.
    EXPECT_EQ(created, "---\ntitle: \"2026\"\npublished: \"2026-12-17T08:52:44Z\"\ndate: 2026-12-17\n"
                       "tags:\n  - \"on\"\n  - \"2026-12-17\"\n  - x\n---\n\n");

    // Data files: the schema describes one entry of the file.
    using F = DataFile::Format;
    // The same properties as above, but directly at the top and without a reference, so both forms
    // of schema are covered.
    const JSONValue entrySchema =
        JSONValue(JSONValue::Object{{"type", "object"}, {"properties", JSONValue(properties)}});
    const QString people = "anna:\n  title: Leitung\n";
    // There is no "ben" in the file, so the entry is added at the end. The same date is quoted as
    // a title and left plain as a date, which depends on the schema alone.
    EXPECT_EQ(awaitTask(engine().setDataEntry("ben", JSONValue::parse(R"({"title":"2026-01-01","date":"2026-01-01"})"),
                                              people, F::Yaml, entrySchema)),
              "anna:\n  title: Leitung\nben:\n  title: \"2026-01-01\"\n  date: 2026-01-01\n");
    // Here the entry exists and its plain title is replaced. The quotes are needed for the new
    // value although the old one had none.
    EXPECT_EQ(awaitTask(engine().setDataEntry("anna", JSONValue::parse(R"({"title":"2026-01-01"})"), people, F::Yaml,
                                              entrySchema)),
              "anna:\n  title: \"2026-01-01\"\n");
    EXPECT_EQ(awaitTask(engine().newDocumentText({{"title", JSONValue("off")}, {"published", JSONValue("2026-01-01")}},
                                                 F::Yaml, std::nullopt, entrySchema)),
              "title: \"off\"\npublished: \"2026-01-01\"\n");
}

// Editing a flow list keeps the text of the items that stay: their quotes
// and the spacing between them. New items take the quotes the others share.
TEST_F(RavelsundScript, FlowListsKeepTheirItemsText)
{
    // A list line, the values it should hold afterwards and the line expected then. The expected
    // text is spelled out in full, since the blanks and quotes are what is tested and a comparison
    // of the data would not see them.
    struct Case
    {
        const char *before;
        JSONValue::Array after;
        const char *line;
    };
    // In the third case the items have different quotes, so there is no common style and "neu"
    // stays plain, but the separator " , " is repeated. "yes" gets quotes although its neighbours
    // have none, because it would read back as a boolean. In the last case the separator includes
    // the line break and the indentation.
    const std::vector<Case> cases{
        {R"(tags: ["test", "markdown"])", {"test", "markdown", "neu"}, R"(tags: ["test", "markdown", "neu"])"},
        {R"(tags: ['test', 'markdown'])", {"test", "markdown", "neu"}, R"(tags: ['test', 'markdown', 'neu'])"},
        {R"(tags: [ test , "markdown" ]  # Schlagworte)",
         {"test", "markdown", "neu"},
         R"(tags: [ test , "markdown" , neu ]  # Schlagworte)"},
        {R"(tags: ["test", "markdown", "alt"])", {"test", "alt"}, R"(tags: ["test", "alt"])"},
        {R"(tags: ["test", "markdown"])", {"neu", "test", "markdown"}, R"(tags: ["neu", "test", "markdown"])"},
        {R"(tags: ["test", "markdown"])", {"test", "anders"}, R"(tags: ["test", "anders"])"},
        {R"(tags: [test,markdown])", {"test", "markdown", "yes"}, R"(tags: [test,markdown,"yes"])"},
        {R"(tags: [1, 2])", {1, 2, 3}, R"(tags: [1, 2, 3])"},
        {"tags: [\"a\",\n  \"b\"]", {"a", "b", "c"}, "tags: [\"a\",\n  \"b\",\n  \"c\"]"},
    };
    for (const Case &c : cases) {
        const QString entry = QString("---\ntitle: Hallo\n%1\n---\nText\n").arg(c.before);
        const FieldWrite write = awaitTask(engine().setField("tags", JSONValue(c.after), entry));
        EXPECT_EQ(write.method, WriteMethod::Cst) << c.before;
        // The whole entry is compared, so a change to the title, the fences or the body would show
        // up as well.
        EXPECT_EQ(write.text, QString("---\ntitle: Hallo\n%1\n---\nText\n").arg(c.line)) << write.text.toStdString();
        EXPECT_EQ(data(write.text)["tags"], JSONValue(c.after)) << c.before;
    }
}

TEST_F(RavelsundScript, FieldWritesCoverEmptyMissingAndMultiLineFrontMatter)
{
    // No front matter yet: one is put in front of the text.
    FieldWrite write = setField("title", JSONValue("T"), "Nur Text\n");
    // A text without front matter counts as body in full. It follows the new closing fence
    // unchanged, without an empty line in between.
    EXPECT_EQ(write.text, "---\ntitle: T\n---\nNur Text\n");
    EXPECT_EQ(write.method, WriteMethod::Append);
    // Removing a field where there is no front matter must not create an empty pair of fences.
    EXPECT_EQ(setField("title", std::nullopt, "Nur Text\n").method, WriteMethod::Unchanged);

    // Removing the last field leaves an empty front matter, its comments kept.
    write = setField("title", std::nullopt, "---\n# nur\ntitle: x\n---\nB");
    // The body "B" has no line end, and none is added when the front matter above it shrinks.
    EXPECT_EQ(write.text, "---\n# nur\n---\nB");
    EXPECT_EQ(write.method, WriteMethod::Remove);
    // An empty mapping has to be written as "{}". The bare key "seo:" would read back as null and
    // not as an object.
    EXPECT_EQ(setField("seo", JSONValue(JSONValue::Object{}), "---\nseo:\n  a: 1\nt: 2\n---\n").text,
              "---\nseo: {}\nt: 2\n---\n");

    // A value added to the end of a list is appended; the elements before it
    // keep their comments.
    write = setField("tags", JSONValue(JSONValue::Array{"x", "y", "z"}), "---\ntags:\n  - x   # eins\n  - y\n---\n");
    EXPECT_EQ(write.text, "---\ntags:\n  - x   # eins\n  - y\n  - z\n---\n");
    EXPECT_EQ(write.method, WriteMethod::Cst);

    // Front matter that cannot be edited in place is written anew.
    write = setField("title", JSONValue("x"), "---\n{title: a, b: 1}\n---\nB");
    // The front matter is one flow mapping, so there is no line for the field that could be edited
    // alone. As the layout is not kept, the test compares the data and the body and not the exact
    // text.
    EXPECT_EQ(write.method, WriteMethod::Document);
    EXPECT_EQ(data(write.text), JSONValue::parse(R"({"title":"x","b":1})"));
    EXPECT_EQ(awaitTask(engine().body(write.text)), QStringLiteral("B"));
    // A change that would leave another field's alias without its anchor is
    // refused, not written half-way.
    EXPECT_TRUE(scriptError([&] {
                    // The alias "*b" takes its value from the anchor at "base". Once that value is
                    // replaced by a plain "y", the anchor is gone and "other" would point to
                    // nothing.
                    setField("base", JSONValue("y"), "---\nbase: &b x\nother: *b\n---\n");
                }).startsWith("Der YAML-Text lässt sich so nicht schreiben"));

    // Line ends of the file are kept.
    write = setField("b", JSONValue(2), "---\r\na: 1\r\n---\r\nText\r\n");
    // The added line takes the line end of the file too. A bare "\n" there would leave a file with
    // mixed line ends.
    EXPECT_EQ(write.text, "---\r\na: 1\r\nb: 2\r\n---\r\nText\r\n");

    // A text over several lines becomes a block that reads back the same.
    const QString multi = QStringLiteral("Zeile 1\nZeile 2: mit # Zeichen\n");
    // Inside a block the ": " and the "#" are ordinary characters, so the text needs no quotes. It
    // ends with exactly one line end, which is what the plain "|" keeps.
    write = setField("summary", JSONValue(multi), "---\ntitle: x   # k\n---\n");
    EXPECT_TRUE(write.text.startsWith("---\ntitle: x   # k\nsummary: |\n")) << write.text.toStdString();
    EXPECT_EQ(data(write.text)[QStringLiteral("summary")], JSONValue(multi));

    // A new entry: initial values in order, then an empty line for the body.
    const QString created = awaitTask(engine().newEntryText(
        {{"title", "Neu"}, {"draft", true}, {"tags", JSONValue(JSONValue::Array{"a"})}, {"n", 3}}));
    // An empty line stands between the closing fence and the place where the body will start.
    // Without it the first paragraph would follow the fence directly.
    EXPECT_EQ(created, "---\ntitle: Neu\ndraft: true\ntags:\n  - a\nn: 3\n---\n\n");

    // Values that look like code or YAML stay plain data.
    const QString tricky = QStringLiteral("'); throw 1; ('\n---\n\"\\ *a &b !x");
    // The value contains a line "---" that could be taken for the closing fence. If it were, the
    // front matter would end too early and the rest of the title would land in the body, so both
    // are read back.
    write = setField("title", JSONValue(tricky), "---\ntitle: a\n---\nBody\n");
    EXPECT_EQ(data(write.text)[QStringLiteral("title")], JSONValue(tricky));
    EXPECT_EQ(awaitTask(engine().body(write.text)), QStringLiteral("Body\n"));
}

TEST_F(RavelsundScript, BodiesAreKeptByteForByte)
{
    const QString entry = fixture("odd-frontmatter.md");
    const QString body = awaitTask(engine().body(entry));
    EXPECT_TRUE(body.startsWith("# Wir ziehen um\n\nAb **April**"));
    // Only the fence that closes the front matter divides the text. A later "---" belongs to the
    // body, so the search must stop at the first one.
    EXPECT_TRUE(body.contains("\n---\n\nNeue Adresse.\n")); // a rule in the body is no fence

    // Leading blanks, mixed line ends, a line that looks like a fence and a no-break space at the
    // end: trimming or unifying line ends anywhere on the way would change this text.
    const QString odd = QStringLiteral("  \r\n\tText ohne Schluss\r\n---\n\u00a0");
    const QString replaced = awaitTask(engine().setBody(odd, entry));
    EXPECT_EQ(awaitTask(engine().body(replaced)), odd);
    EXPECT_EQ(data(replaced), data(entry));
    // The closing fence is the last thing in this text and has no line end. One has to be put in
    // before the body, or "---x" would no longer be a fence.
    EXPECT_EQ(awaitTask(engine().setBody(QStringLiteral("x"), QStringLiteral("---\na: 1\n---"))),
              QStringLiteral("---\na: 1\n---\nx"));
    // Front matter has to start on the first line. Here the text starts with words, so the later
    // "---" opens nothing and the whole text is body.
    EXPECT_EQ(awaitTask(engine().body(QStringLiteral("kein Frontmatter\n---\n"))), "kein Frontmatter\n---\n");

    // Writing the parsed document out again may change its layout, so the text as a whole is not
    // compared. The data, the body and the comment have to survive.
    const QString roundTrip = awaitTask(engine().documentRoundTrip(entry));
    EXPECT_EQ(data(roundTrip), data(entry));
    EXPECT_EQ(awaitTask(engine().body(roundTrip)), body);
    EXPECT_TRUE(roundTrip.contains("# Beitrag über den Umzug"));
}

TEST_F(RavelsundScript, TOMLFrontMatterIsReadButNeverWritten)
{
    const QString entry = fixture("toml-entry.md");
    // The date comes back as text, as it does from YAML, so that callers see one type whatever the
    // format of the front matter.
    EXPECT_EQ(data(entry), JSONValue::parse(R"({"title":"TOML-Eintrag","date":"2024-05-01","tags":["a","b"]})"));
    EXPECT_EQ(awaitTask(engine().body(entry)), QStringLiteral("Text unter TOML.\n"));
    EXPECT_EQ(scriptError([&] { setField("title", JSONValue("x"), entry); }),
              QStringLiteral("TOML kann die App nur lesen, nicht schreiben. Bitte in einem Texteditor ändern."));
    // Data files take another route than front matter, and the refusal has to come with the same
    // message on both.
    EXPECT_EQ(
        scriptError([&] { awaitTask(engine().setDataEntry("a", JSONValue(1), "a = 1\n", DataFile::Format::Toml)); }),
        QStringLiteral("TOML kann die App nur lesen, nicht schreiben. Bitte in einem Texteditor ändern."));
    // Each table at the top level becomes one entry with the table's name as its id, in the order
    // of the file.
    const DataFile file = awaitTask(engine().dataFile("[a]\nn = 1\n[b]\nn = 2\n", DataFile::Format::Toml));
    EXPECT_EQ(file.shape, DataFile::Shape::Object);
    ASSERT_EQ(file.entries.size(), 2u);
    EXPECT_EQ(file.entries[1].id, QStringLiteral("b"));
}

TEST_F(RavelsundScript, BrokenFrontMatterIsAnErrorWithTheReason)
{
    EXPECT_TRUE(scriptError([&] { data("---\na: [1\n---\n"); }).startsWith("Ungültiges YAML: "));
    // A repeated key is an error. If the last one won silently, the next write could lose the
    // other value.
    EXPECT_TRUE(scriptError([&] { data("---\na: 1\na: 2\n---\n"); }).startsWith("Ungültiges YAML: "));
    // The list is valid YAML, but a field needs a mapping to be written into, so this is refused
    // with a message of its own.
    EXPECT_TRUE(scriptError([&] { setField("b", JSONValue(1), "---\n- a\n---\n"); }).contains("kein Objekt"));
    // Typed calls such as setField cannot have a wrong name. The generic call takes the name as
    // text, and an unknown one has to end in a ScriptError too.
    EXPECT_EQ(scriptError([&] { awaitTask(engine().call("nichtDa", {})); }), "Unbekannter Aufruf: nichtDa");
    using F = DataFile::Format;
    // The comma after 1 promises another key. The parser notices its absence at the closing brace,
    // the first character of the third line, so that is the position reported and not the comma's.
    EXPECT_EQ(scriptError([&] { awaitTask(engine().dataFile("{\n  \"a\": 1,\n}", F::Json)); }),
              "Ungültiges JSON in Zeile 3, Spalte 1: Schlüssel erwartet");
    // A single string is valid JSON, but there are no entries to be read from it.
    EXPECT_EQ(scriptError([&] { awaitTask(engine().dataFile("\"nur Text\"", F::Json)); }),
              "Die Datendatei enthält weder eine Liste noch ein Objekt.");
    EXPECT_EQ(scriptError([&] { awaitTask(engine().call("dataFile", {"x", "xml"})); }), "Unbekanntes Dateiformat: xml");
}

TEST_F(RavelsundScript, JSONDataFilesKeepTheTextOfEveryOtherEntry)
{
    using F = DataFile::Format;
    const QString menu = fixture("menu.json");
    const DataFile file = awaitTask(engine().dataFile(menu, F::Json));
    EXPECT_EQ(file.shape, DataFile::Shape::Object);
    QStringList ids;
    for (const auto &entry : file.entries)
        ids << entry.id;
    // A JavaScript object lists integer-like keys first and in ascending order, which would give
    // "2", "10", "main". Another order here would also reorder the file on a write.
    EXPECT_EQ(ids, (QStringList{"main", "10", "2"})); // the file's order, not JavaScript's

    // The caller changes a copy of the entry's data and hands the whole entry back. The engine has
    // to find out by comparison that only the label differs, and leave the lines of the items
    // alone.
    JSONValue main = file.entries[0].data;
    (*main.objectValue())[QStringLiteral("label")] = JSONValue("Menü");
    const QString changed = awaitTask(engine().setDataEntry("main", main, menu, F::Json));
    EXPECT_EQ(changedLines(menu, changed),
              (QStringList{"        \"label\": \"Menü\",", "-        \"label\": \"Hauptmenü\","}));

    // The id "neu" is not in the file, so the entry goes to the end. The former last member gets
    // the comma it did not need before.
    const QString added = awaitTask(engine().setDataEntry("neu", JSONValue::parse(R"({"label":"N"})"), menu, F::Json));
    // A new member is written as its siblings are: on one line here.
    EXPECT_TRUE(added.endsWith("    \"2\": {\"label\": \"Zwei\", \"items\": []},\n    \"neu\": {\"label\": \"N\"}\n}\n"))
        << added.toStdString();

    // A new menu node follows the layout of the nodes beside it: their key
    // order and the blanks inside their braces.
    for (const char *sibling : {R"({"label": "Start", "href": "/"})", R"({ "label": "Start", "href": "/" })"}) {
        const QString nav = QString("{\n  \"main\": {\n    \"items\": [\n      %1\n    ]\n  }\n}\n").arg(sibling);
        // The new node names "href" first, while its sibling starts with "label". The order in the
        // file must come from the sibling.
        JSONValue withNode = awaitTask(engine().dataFile(nav, F::Json)).entries[0].data;
        (*(*withNode.objectValue())["items"].arrayValue())
            .push_back(JSONValue::parse(R"({"href": "/neu/", "label": "Neu"})"));
        const QString written = awaitTask(engine().setDataEntry("main", withNode, nav, F::Json));
        // The expected node is the sibling's own text with the two values exchanged, so blanks and
        // key order are the same by construction.
        const QString node = QString(sibling).replace("Start", "Neu").replace("\"/\"", "\"/neu/\"");
        // The sibling appears as changed only because of the comma that now follows it.
        EXPECT_EQ(changedLines(nav, written), (QStringList{QString("      %1,").arg(sibling), "      " + node,
                                                           QString("-      %1").arg(sibling)}))
            << written.toStdString();
    }

    const QString removed = awaitTask(engine().removeDataEntry("10", menu, F::Json));
    EXPECT_EQ(changedLines(menu, removed), QStringList{"-    \"10\": {\"label\": \"Fußzeile\", \"items\": []},"});
    // An unknown id is no error when removing. The text comes back as it was.
    EXPECT_EQ(awaitTask(engine().removeDataEntry("gibtsnicht", menu, F::Json)), menu);

    // Arrays: ids from "id", else "slug"; missing and repeated ones made unique.
    const QString list = QStringLiteral("[\n  {\"id\": \"a\", \"n\": 1},\n  {\"slug\": \"b\", \"n\": 2},\n  "
                                        "{\"n\": 3},\n  {\"id\": \"a\", \"n\": 4}\n]\n");
    const DataFile listFile = awaitTask(engine().dataFile(list, F::Json));
    EXPECT_EQ(listFile.shape, DataFile::Shape::Array);
    QStringList listIds;
    for (const auto &entry : listFile.entries)
        listIds << entry.id;
    // The third item has neither "id" nor "slug" and is named by its index, counted from zero. The
    // second "a" gets "~2", so each entry can be addressed on its own.
    EXPECT_EQ(listIds, (QStringList{"a", "b", "[2]", "a~2"}));
    // An id made up from the position can be used for writing, but it is not written into the
    // item.
    const QString third = awaitTask(engine().setDataEntry("[2]", JSONValue::parse(R"({"n":30})"), list, F::Json));
    EXPECT_EQ(changedLines(list, third), (QStringList{"  {\"n\": 30},", "-  {\"n\": 3},"}));
    // The value has no id of its own, so "c" is put in front as the "id" member. Otherwise the new
    // entry would be found by its position only.
    const QString appended = awaitTask(engine().setDataEntry("c", JSONValue::parse(R"({"n":5})"), list, F::Json));
    EXPECT_EQ(changedLines(list, appended), (QStringList{"  {\"id\": \"a\", \"n\": 4},", "  {\"id\": \"c\", \"n\": 5}",
                                                         "-  {\"id\": \"a\", \"n\": 4}"}));
    // The plain "a" means the first of the two items with that id. The other one, known as "a~2",
    // stays.
    const QString withoutFirst = awaitTask(engine().removeDataEntry("a", list, F::Json));
    EXPECT_EQ(changedLines(list, withoutFirst), QStringList{"-  {\"id\": \"a\", \"n\": 1},"});
}

TEST_F(RavelsundScript, YAMLDataFilesKeepCommentsAndLayout)
{
    using F = DataFile::Format;
    // A new menu node follows the node before it: its key order, and one
    // line with or without blanks inside the braces where it has them.
    for (const char *sibling : {"- label: Start\n      href: /", "- { label: Start, href: / }", "- {label: Start, href: /}"}) {
        const QString nav = QString("main:\n  items:\n    %1\n").arg(sibling);
        JSONValue withNode = awaitTask(engine().dataFile(nav, F::Yaml)).entries[0].data;
        (*(*withNode.objectValue())["items"].arrayValue())
            .push_back(JSONValue::parse(R"({"href": "/neu/", "label": "Neu"})"));
        const QString written = awaitTask(engine().setDataEntry("main", withNode, nav, F::Yaml));
        const QString node = QString(sibling).replace("Start", "Neu").replace(": /", ": /neu/");
        // The old text is followed directly by the new node, so the check also shows that nothing
        // before it was written anew. The new node takes the sibling's indentation.
        EXPECT_EQ(written, nav + "    " + node + "\n") << written.toStdString();
    }

    const QString team = fixture("team.yaml");
    const DataFile file = awaitTask(engine().dataFile(team, F::Yaml));
    QStringList ids;
    for (const auto &entry : file.entries)
        ids << entry.id;
    // The second entry has its id from "slug", the third has none and goes by its index, and the
    // fourth repeats the first one's id.
    EXPECT_EQ(ids, (QStringList{"anna", "ben", "[2]", "anna~2"}));
    // The same text gives the same ids every time.
    EXPECT_EQ(awaitTask(engine().dataFile(team, F::Yaml)), file);

    JSONValue ben = file.entries[1].data;
    (*ben.objectValue())[QStringLiteral("since")] = JSONValue(2022);
    const QString changed = awaitTask(engine().setDataEntry("ben", ben, team, F::Yaml));
    // One changed value gives one changed line, although the complete entry was passed in.
    EXPECT_EQ(changedLines(team, changed), (QStringList{"  since: 2022", "-  since: 2021"}));

    JSONValue anna = file.entries[0].data;
    (*anna.objectValue())[QStringLiteral("name")] = JSONValue("Anna Berg-Ott");
    // The name keeps its double quotes. Plain YAML would not need them, but dropping them would be
    // a change nobody asked for.
    EXPECT_EQ(changedLines(team, awaitTask(engine().setDataEntry("anna", anna, team, F::Yaml))),
              (QStringList{"  name: \"Anna Berg-Ott\"", "-  name: \"Anna Berg\""}));

    const QString added =
        awaitTask(engine().setDataEntry("cara", JSONValue::parse(R"({"name":"Cara"})"), team, F::Yaml));
    // No line with a minus means that the entries before the new one are untouched. The id is
    // written first, on the line with the dash.
    EXPECT_EQ(changedLines(team, added), (QStringList{"- id: cara", "  name: Cara"}));
    const DataFile afterAdd = awaitTask(engine().dataFile(added, F::Yaml));
    EXPECT_EQ(afterAdd.entries.back().id, QStringLiteral("cara"));

    const QString removed = awaitTask(engine().removeDataEntry("ben", team, F::Yaml));
    // The comment behind the first entry's id must not go when its neighbour is removed.
    EXPECT_TRUE(removed.contains("- id: anna     # Leitung seit 2019\n"));
    EXPECT_FALSE(removed.contains("Ben Ott"));
    EXPECT_EQ(awaitTask(engine().dataFile(removed, F::Yaml)).entries.size(), 3u);

    // A new value without the item's "id" or "slug" keeps it, so the entry
    // can still be found; dropping the first key of an item keeps the
    // indentation of the next.
    JSONValue benWithoutSlug = file.entries[1].data;
    benWithoutSlug.objectValue()->erase(QStringLiteral("slug"));
    (*benWithoutSlug.objectValue())[QStringLiteral("role")] = JSONValue("lead");
    const QString kept = awaitTask(engine().setDataEntry("ben", benWithoutSlug, team, F::Yaml));
    // The "slug" line is missing from the changes, so it stayed in the file although the new value
    // does not have it. Only the role was replaced.
    EXPECT_EQ(changedLines(team, kept), (QStringList{"  role: lead", "-  role: dev"}));
    EXPECT_EQ(awaitTask(engine().dataFile(kept, F::Yaml)).entries[1].id, QStringLiteral("ben"));
    const QString items = QStringLiteral("- name: x   # c\n  id: a\n  n: 1\n");
    // Here the dropped key is an ordinary one and really goes, together with its comment. The id
    // moves up behind the dash, and "n" has to stay aligned with it, or the item would no longer
    // be one mapping.
    EXPECT_EQ(awaitTask(engine().setDataEntry("a", JSONValue::parse(R"({"id":"a","n":1})"), items, F::Yaml)),
              "- id: a\n  n: 1\n");
    const QString jsonItems = QStringLiteral("[\n  {\"id\": \"a\", \"n\": 1}\n]\n");
    // The rule that an item keeps its id holds for JSON too: the value passed in has only "n".
    EXPECT_EQ(awaitTask(engine().setDataEntry("a", JSONValue::parse(R"({"n":2})"), jsonItems, F::Json)),
              "[\n  {\"id\": \"a\", \"n\": 2}\n]\n");

    // Entries written in flow style stay in flow style, comment and all.
    const QString flow = QStringLiteral("- {id: a, n: 1}   # eins\n- {id: b, n: 2}\n");
    EXPECT_EQ(awaitTask(engine().setDataEntry("a", JSONValue::parse(R"({"id":"a","n":5})"), flow, F::Yaml)),
              "- {id: a, n: 5}   # eins\n- {id: b, n: 2}\n");

    // Object shape.
    const QString people = QStringLiteral("anna:\n  rolle: Leitung # seit 2019\nben:\n  rolle: Technik\n");
    const QString moved = awaitTask(
        engine().setDataEntry("ben", JSONValue::parse(R"({"rolle":"Support","seit":2020})"), people, F::Yaml));
    // With an object the id is the key itself, so no "id" member is added to the entry. The new
    // field goes below the existing one with the same indentation.
    EXPECT_EQ(moved, "anna:\n  rolle: Leitung # seit 2019\nben:\n  rolle: Support\n  seit: 2020\n");
    EXPECT_EQ(awaitTask(engine().removeDataEntry("ben", people, F::Yaml)), "anna:\n  rolle: Leitung # seit 2019\n");
}

TEST_F(RavelsundScript, DataDocumentsAreReadRewrittenAndCreated)
{
    using F = DataFile::Format;
    const QString json =
        QStringLiteral("{\n\t\"title\": \"Start\",\n\t\"order\": [3, 1],\n\t\"meta\": {\"a\": 1}\n}\n");
    EXPECT_EQ(JSONValue(awaitTask(engine().readDocument(json, F::Json))),
              JSONValue::parse(R"({"title":"Start","order":[3,1],"meta":{"a":1}})"));
    // The values passed in are the complete new content, unlike setField, which changes one field.
    // That is why "meta" disappears by being left out, while "neu" is added.
    const QString rewritten = awaitTask(engine().setDocument(
        {{"title", JSONValue("Start")}, {"order", JSONValue(JSONValue::Array{3, 1})}, {"neu", JSONValue(true)}}, json,
        F::Json));
    // The tabs and the one-line list are kept. As "meta" was the last member, the new last line
    // must end without a comma.
    EXPECT_EQ(rewritten, "{\n\t\"title\": \"Start\",\n\t\"order\": [3, 1],\n\t\"neu\": true\n}\n");

    const QString yaml = QStringLiteral("# Seite\ntitle: Start   # Titel\norder: [3, 1]\n");
    const QString yamlRewritten = awaitTask(engine().setDocument(
        {{"title", JSONValue("Beginn")}, {"order", JSONValue(JSONValue::Array{3, 1})}}, yaml, F::Yaml));
    // The comment above the first key and the one behind the title both survive a changed value.
    EXPECT_EQ(yamlRewritten, "# Seite\ntitle: Beginn   # Titel\norder: [3, 1]\n");
    EXPECT_TRUE(scriptError([&] { awaitTask(engine().readDocument("[1]", F::Json)); }).contains("kein Objekt"));

    // New documents: keys in the given order, even integer-like ones.
    EXPECT_EQ(awaitTask(engine().newDocumentText({{"title", "T"}, {"10", 1}, {"a", JSONValue::parse(R"({"b":[1]})")}},
                                                 F::Json, std::nullopt)),
              "{\n  \"title\": \"T\",\n  \"10\": 1,\n  \"a\": {\n    \"b\": [\n      1\n    ]\n  }\n}\n");
    // The last argument is a sample whose layout is copied. Its tab replaces the two blanks used
    // without a sample, and its key "x" does not get into the result.
    EXPECT_EQ(awaitTask(engine().newDocumentText({{"title", "T"}}, F::Json, QStringLiteral("{\n\t\"x\": 1\n}\n"))),
              "{\n\t\"title\": \"T\"\n}\n");
    EXPECT_EQ(awaitTask(engine().newDocumentText({{"title", "T"}, {"tags", JSONValue(JSONValue::Array{"x"})}}, F::Yaml,
                                                 std::nullopt)),
              "title: T\ntags:\n  - x\n");
    // An empty YAML file would read back as null, so a document without fields is written as an
    // empty mapping.
    EXPECT_EQ(awaitTask(engine().newDocumentText({}, F::Yaml, std::nullopt)), "{}\n");
    // The sample's way of writing: sequences flush with their key, one line.
    EXPECT_EQ(awaitTask(engine().newDocumentText({{"t", "T"}, {"tags", JSONValue(JSONValue::Array{"x"})}}, F::Yaml,
                                                 QStringLiteral("a: 1\ntags:\n- y\n"))),
              "t: T\ntags:\n- x\n");
    // The sample is on one line, has no blanks after its separators and no line end at the bottom,
    // and the new document takes over all three.
    EXPECT_EQ(awaitTask(engine().newDocumentText({{"t", "T"}, {"n", JSONValue(JSONValue::Array{1})}}, F::Json,
                                                 QStringLiteral("{\"a\":1}"))),
              "{\"t\":\"T\",\"n\":[1]}");
}

TEST_F(RavelsundScript, PropertyOrderFollowsTheSchemaFileAndItsReferences)
{
    const auto order = awaitTask(engine().propertyOrder(fixture("blog.schema.json")));
    // The empty key stands for the top level. "2024" keeps its place between "seo" and "links",
    // which it would lose if the names passed through an ordinary JavaScript object.
    EXPECT_EQ(order.at(QString()), (QStringList{"title", "description", "pubDate", "updatedDate", "tags", "draft",
                                                "rating", "color", "seo", "2024", "links", "author", "$schema"}));
    EXPECT_EQ(order.at("seo"), (QStringList{"title", "image"}));
    // Validation below treats "links" as a list. The properties of its items are filed under the
    // name of the field, without an index.
    EXPECT_EQ(order.at("links"), (QStringList{"url", "label"}));
    EXPECT_EQ(order.at("author"), (QStringList{"id", "collection"}));

    // A data-file collection: the entries' properties stand at the top.
    const auto team = awaitTask(engine().propertyOrder(fixture("team.schema.json")));
    EXPECT_EQ(team.at(QString()), (QStringList{"name", "role", "since", "$schema"}));

    // A schema that refers to itself is not followed round in circles.
    const auto recursive = awaitTask(engine().propertyOrder(QStringLiteral(
        R"({"$ref":"#/definitions/n","definitions":{"n":{"type":"object","properties":{"b":{},"a":{"$ref":"#/definitions/n"}}}}})")));
    // The order "b", "a" is that of the file and not the alphabetical one. Following "a" would
    // lead back to the definition that is just being read.
    EXPECT_EQ(recursive.at(QString()), (QStringList{"b", "a"}));
    // The top level is the only entry, so the property that points back to its own definition gets
    // no list of its own.
    EXPECT_EQ(recursive.size(), 1u);
}

TEST_F(RavelsundScript, ValidationAgainstAnAstroSchemaGivesGermanMessages)
{
    const JSONValue schema = JSONValue::parse(fixture("blog.schema.json").toUtf8());
    const QString entry = fixture("odd-frontmatter.md");
    const ValidationResult ok = awaitTask(engine().validate(data(entry), schema));
    // The errors are looked at only if there are some, since the message is built when the check
    // fails and an empty list has no first element.
    EXPECT_TRUE(ok.valid) << (ok.errors.empty() ? "" : ok.errors[0].description().toStdString());

    // Most fields break one rule each: the title has 37 characters where 20 are allowed, and the
    // rating is 7 where 5 is the limit. "updatedDate" as an integer and "color" with an arbitrary
    // text are accepted and must not appear among the messages.
    const JSONValue bad = JSONValue::parse(R"({
        "description": "",
        "title": "Ein viel zu langer Titel für das Feld",
        "pubDate": "gestern",
        "updatedDate": 1717200000,
        "tags": ["gut", "Schlecht!"],
        "draft": "nein",
        "rating": 7,
        "color": "irgendwas",
        "seo": {"extra": 1},
        "links": [{"label": "ohne url"}],
        "author": {"id": "jana", "collection": "authors"}
    })");
    const ValidationResult result = awaitTask(engine().validate(bad, schema));
    EXPECT_FALSE(result.valid);
    // Grouping by field makes the check independent of the order in which the fields are reported.
    // Each field keeps a list, so a second message for the same fault would be noticed.
    std::map<QString, QStringList> messages; // by field
    for (const ValidationIssue &issue : result.errors)
        messages[issue.field().value_or("-")] << issue.plainMessage();
    const std::map<QString, QStringList> expected{
        {"description", {"Darf nicht leer sein"}},
        {"title", {"Höchstens 20 Zeichen"}},
        {"pubDate", {"Kein gültiges Datum – die Form ist JJJJ-MM-TT"}},
        {"tags", {"Format passt nicht"}},
        {"draft", {"Falscher Typ"}},
        {"rating", {"Höchstens 5"}},
        {"seo", {"Unbekanntes Feld „extra“"}},
        {"links", {"Pflichtfeld"}},
    };
    EXPECT_EQ(messages, expected);

    // The field names the top-level part of the form, while the path leads to the exact place. For
    // a missing member it is the path of the object that lacks it, here "/links/0", and the name
    // "url" is found in the parameters. The messages compared above make sure that these three
    // kinds of errors are present.
    for (const ValidationIssue &issue : result.errors) {
        if (issue.keyword == u"maxLength") {
            EXPECT_EQ(issue.path, "/title");
        } else if (issue.keyword == u"pattern") {
            EXPECT_EQ(issue.path, "/tags/1");
        } else if (issue.keyword == u"required") {
            EXPECT_EQ(issue.path, "/links/0");
            EXPECT_EQ(issue.params->find("missingProperty")->stringValue(), "url");
        }
    }

    // A missing top-level field belongs to that field.
    const ValidationResult missing = awaitTask(engine().validate(JSONValue::parse(R"({"title":"T"})"), schema));
    QStringList fields;
    for (const ValidationIssue &issue : missing.errors)
        fields << issue.field().value_or("-") + ":" + issue.plainMessage();
    // This time the order counts as well. At the top level the field is the missing one itself,
    // whereas a missing "url" inside a link was reported for "links".
    EXPECT_EQ(fields, (QStringList{"description:Pflichtfeld", "pubDate:Pflichtfeld"}));

    // Data-file entries are validated against the entry schema; unknown
    // keywords and formats do not stop validation.
    const JSONValue teamSchema = JSONValue::parse(R"({"type":"object","properties":{"role":{"enum":["lead","dev"]},
        "since":{"type":"integer","minimum":2000,"x-unknown":true},"web":{"type":"string","format":"weird"}}})");
    const ValidationResult team =
        awaitTask(engine().validate(JSONValue::parse(R"({"role":"boss","since":1999,"web":"x"})"), teamSchema));
    QStringList teamMessages;
    for (const ValidationIssue &issue : team.errors)
        teamMessages << issue.plainMessage();
    // "boss" is not in the list of roles and 1999 is below 2000. The unknown format of "web"
    // neither adds a message nor keeps the other two from being found.
    EXPECT_EQ(teamMessages, (QStringList{"Kein erlaubter Wert", "Wert zu klein"}));
}

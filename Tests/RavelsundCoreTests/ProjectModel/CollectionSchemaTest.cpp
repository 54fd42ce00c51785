#include "ProjectModel/CollectionSchema.h"

#include "Support/CaseLabel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

QStringList names(const std::vector<Field> &fields)
{
    QStringList result;
    for (const Field &field : fields)
        result << field.name;
    return result;
}

struct KindCase
{
    const char *schema;
    const char *kind;
    bool nullable;
    friend void PrintTo(const KindCase &c, std::ostream *os) { *os << caseLabel(c.schema); }
};

class CollectionSchemaKinds : public ::testing::TestWithParam<KindCase>
{
};

// Each property schema as the only property of an object, so nullability is
// read the way loading reads it.
TEST_P(CollectionSchemaKinds, FollowTheRulesInOrder)
{
    const KindCase &c = GetParam();
    const QByteArray object = QByteArray(R"({"properties":{"p":)") + c.schema + "}}";
    const std::vector<Field> fields = CollectionSchema::fieldsOf(JSONValue::parse(object));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].kind.describe(), QString::fromUtf8(c.kind)) << c.schema;
    EXPECT_EQ(fields[0].nullable, c.nullable) << c.schema;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectionSchemaKinds,
    ::testing::Values(
        // plain types and formats
        KindCase{R"({"type":"string"})", "text", false}, KindCase{R"({"type":"number"})", "number", false},
        KindCase{R"({"type":"integer"})", "integer", false}, KindCase{R"({"type":"boolean"})", "boolean", false},
        KindCase{R"({"type":"string","format":"date-time"})", "date", false},
        KindCase{R"({"type":"string","format":"date"})", "text", false},
        KindCase{R"({"type":"string","format":"Date-Time"})", "text", false},
        KindCase{R"({"type":"tuple"})", "unknown(tuple)", false}, KindCase{R"({})", "unknown(ohne type)", false},
        KindCase{R"("string")", "unknown(ohne type)", false},
        KindCase{R"({"$ref":"#/definitions/x"})", "unknown(ohne type)", false},
        // null in a type array
        KindCase{R"({"type":["string","null"]})", "text", true},
        KindCase{R"({"type":["null"]})", "unknown(ohne type)", true},
        KindCase{R"({"type":["string","number"]})", "unknown(ohne type)", false},
        KindCase{R"({"type":["string","number","null"]})", "unknown(ohne type)", true},
        // null in anyOf
        KindCase{R"({"anyOf":[{"type":"string","format":"date-time"},{"type":"null"}]})", "date", true},
        KindCase{R"({"anyOf":[{"type":"integer"},{"type":"string"},{"type":"null"}]})", "unknown(anyOf)", true},
        KindCase{R"({"anyOf":[{"type":"string","format":"date-time"},{"type":"string","format":"email"},)"
                 R"({"type":"integer"}]})",
                 "unknown(anyOf)", false},
        // enum before type, anyOf choices and references
        KindCase{R"({"type":"string","enum":["a","b"]})", "choice(a, b)", false},
        KindCase{R"({"enum":[1,"x",2]})", "choice(x)", false},
        KindCase{R"({"type":"integer","enum":[1,2]})", "integer", false},
        KindCase{R"({"anyOf":[{"const":"b"},{"const":"a"}]})", "choice(b, a)", false},
        KindCase{R"({"anyOf":[{"const":"a"},{"type":"string"}]})", "unknown(anyOf)", false},
        KindCase{R"({"anyOf":[{"const":"a"},{"const":1}]})", "unknown(anyOf)", false},
        KindCase{R"({"anyOf":[]})", "unknown(anyOf)", false},
        KindCase{R"({"anyOf":[{"type":"string"},{"type":"object","required":["id","collection"]}]})", "reference",
                 false},
        KindCase{R"({"anyOf":[{"type":"string"},{"required":["collection","slug"]}]})", "reference", false},
        KindCase{R"({"anyOf":[{"type":"string"},{"type":"object","required":["collection"]}]})", "unknown(anyOf)",
                 false},
        // arrays, objects, dictionaries
        KindCase{R"({"type":"array"})", "list(unknown(array ohne items))", false},
        KindCase{R"({"type":"array","items":{"type":"array","items":{"type":"boolean"}}})", "list(list(boolean))",
                 false},
        KindCase{R"({"type":"array","items":{"type":"object","properties":{"y":{"type":"integer"},)"
                 R"("x":{"type":"string"}}}})",
                 "list(object{x: text, y: integer})", false},
        KindCase{R"({"type":"object","additionalProperties":{"type":"number"}})", "dictionary(number)", false},
        KindCase{R"({"type":"object","additionalProperties":false})", "object{}", false},
        KindCase{R"({"type":"object","properties":{"a":{"type":"string"}},"additionalProperties":{"type":"number"}})",
                 "object{a: text}", false},
        KindCase{R"({"type":"object"})", "object{}", false}));

TEST(CollectionSchema, FieldAttributes)
{
    const std::vector<Field> fields = CollectionSchema::fieldsOf(json(R"({
        "type": "object",
        "required": ["title", "date", 5],
        "properties": {
            "title": {"type": "string", "minLength": 2.9, "maxLength": "x", "pattern": "^[a-z]+$"},
            "date": {"anyOf": [{"type": "string", "format": "date-time"}, {"type": "null"}],
                     "default": "2024-01-01T00:00:00Z"},
            "count": {"type": "integer", "default": null, "pattern": 3},
            "huge": {"type": "string", "minLength": -5, "maxLength": 1e30},
            "Zeta": {"type": "string"},
            "émoji": {"type": "string"}
        }
    })"));
    EXPECT_EQ(names(fields), QStringList({"Zeta", "count", "date", "huge", "title", "émoji"}));

    const Field &count = fields[1];
    EXPECT_EQ(count.defaultValue, JSONValue()); // a null default is a default
    EXPECT_FALSE(count.pattern);
    EXPECT_FALSE(count.required);

    const Field &date = fields[2];
    EXPECT_EQ(date, Field("date", FieldKind::date(), true, JSONValue("2024-01-01T00:00:00Z"), std::nullopt,
                          std::nullopt, std::nullopt, true));

    const Field &huge = fields[3];
    EXPECT_EQ(huge.minLength, -5);
    EXPECT_FALSE(huge.maxLength); // beyond 64 bits: absent

    const Field &title = fields[4];
    EXPECT_EQ(title, Field("title", FieldKind::text(), true, std::nullopt, 2, std::nullopt, QStringLiteral("^[a-z]+$"),
                           false));

    EXPECT_TRUE(CollectionSchema::fieldsOf(json(R"({"properties":[]})")).empty());
    EXPECT_TRUE(CollectionSchema::fieldsOf(json(R"([1])")).empty());
}

TEST(CollectionSchema, WithoutNullKeepsTheAlternativeAndAddsOuterMembers)
{
    const auto [schema, admitsNull] = CollectionSchema::withoutNull(
        json(R"({"anyOf":[{"type":"string","default":"inner"},{"type":"null"}],"default":"outer","description":"d"})"));
    EXPECT_TRUE(admitsNull);
    EXPECT_EQ(schema, json(R"({"type":"string","default":"inner","description":"d"})"));

    // Several alternatives stay an anyOf; without a null nothing changes.
    const auto several = CollectionSchema::withoutNull(json(R"({"anyOf":[1,{"type":"null"},{"type":"string"}]})"));
    EXPECT_TRUE(several.admitsNull);
    EXPECT_EQ(several.schema, json(R"({"anyOf":[1,{"type":"string"}]})"));
    const JSONValue plain = json(R"({"anyOf":[{"type":"string"}],"type":["string"]})");
    EXPECT_EQ(CollectionSchema::withoutNull(plain).schema, plain);
    EXPECT_FALSE(CollectionSchema::withoutNull(plain).admitsNull);
}

TEST(CollectionSchema, FieldKindsCompareStructurally)
{
    const FieldKind nested =
        FieldKind::list(FieldKind::object({Field("a", FieldKind::dictionary(FieldKind::text()), false, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt, false)}));
    FieldKind copy = nested;
    EXPECT_EQ(copy, nested);
    EXPECT_NE(FieldKind::list(FieldKind::object({})), nested);
    EXPECT_NE(FieldKind::choice({"a", "b"}), FieldKind::choice({"b", "a"}));
    EXPECT_NE(FieldKind::unknown("anyOf"), FieldKind::unknown("ohne type"));
    EXPECT_NE(FieldKind::dictionary(FieldKind::text()), FieldKind::list(FieldKind::text()));
}

// A data file holds all entries: an array of entries or an object keyed by id.
TEST(CollectionSchema, DataFileShape)
{
    const JSONValue file = json(R"({
        "$schema": "http://json-schema.org/draft-07/schema#",
        "$defs": {"a": {"type": "string"}},
        "definitions": {"b": {"type": "number"}},
        "anyOf": [
            {"type": "object", "additionalProperties": {"$ref": "#/$defs/a"}},
            {"type": "array", "items": {"type": "object", "$schema": "old", "required": ["name"],
                                        "properties": {"$schema": {"type": "string"}, "name": {"type": "string"}}}}
        ]
    })");
    const CollectionSchema schema("team", file);
    EXPECT_TRUE(schema.isDataFile);
    EXPECT_EQ(names(schema.fields), QStringList({"name"}));
    EXPECT_TRUE(schema.fields[0].required);
    EXPECT_EQ(schema.raw["$schema"], file["$schema"]);
    EXPECT_EQ(schema.raw["$defs"], file["$defs"]);
    EXPECT_EQ(schema.raw["definitions"], file["definitions"]);
    EXPECT_EQ(schema.raw["required"], json(R"(["name"])"));

    // Not a data file: items of another type, or no keyed alternative. The
    // fields then come from the file's own properties.
    for (const char *anyOf :
         {R"([{"type":"array","items":{"type":"string"}},{"type":"object","additionalProperties":{}}])",
          R"([{"type":"object"},{"type":"array","items":{"type":"object"}}])"}) {
        const QByteArray text = QByteArray(R"({"properties":{"own":{"type":"boolean"}},"anyOf":)") + anyOf + "}";
        const CollectionSchema other("x", JSONValue::parse(text));
        EXPECT_FALSE(other.isDataFile) << anyOf;
        EXPECT_EQ(names(other.fields), QStringList({"own"})) << anyOf;
        EXPECT_EQ(other.raw, JSONValue::parse(text));
    }
}

// Astro's generator wraps the entry schema in a root reference, writes
// dates as three alternatives and file() collections as objects keyed by id.
TEST(CollectionSchema, GeneratedForms)
{
    const char *date = R"({"anyOf":[{"type":"string","format":"date-time"},{"type":"string","format":"date"},)"
                       R"({"type":"integer","format":"unix-time"}]})";
    // The kind rule alone knows no such date…
    EXPECT_EQ(CollectionSchema::kindOf(JSONValue::parse(date)), FieldKind::unknown("anyOf"));

    // …but a generated file means one, also nested and nullable.
    const QByteArray file = QByteArray(R"({"$ref":"#/definitions/posts","$schema":"s","definitions":{"posts":{)"
                                       R"("type":"object","required":["when"],"properties":{"when":)") +
                            date + R"(,"$schema":{"type":"string"},"later":{"anyOf":[)" + date +
                            R"(,{"type":"null"}]},"stops":{"type":"array","items":{"type":"object",)"
                            R"("properties":{"at":)" +
                            date +
                            R"(}}},"other":{"anyOf":[{"type":"string","format":"date-time"},{"type":"integer"}]}}}}})";
    const CollectionSchema posts("posts", JSONValue::parse(file));
    EXPECT_FALSE(posts.isDataFile);
    EXPECT_EQ(posts.raw, JSONValue::parse(file)); // validation resolves the reference itself
    ASSERT_EQ(names(posts.fields), QStringList({"later", "other", "stops", "when"}));
    EXPECT_EQ(posts.fields[0].kind, FieldKind::date());
    EXPECT_TRUE(posts.fields[0].nullable);
    EXPECT_EQ(posts.fields[1].kind, FieldKind::unknown("anyOf")); // not the generator's date
    EXPECT_EQ(posts.fields[2].kind.describe(), "list(object{at: date})");
    EXPECT_EQ(posts.fields[3].kind, FieldKind::date());
    EXPECT_TRUE(posts.fields[3].required);

    // file(): keyed by id, with no property of its own but "$schema".
    const JSONValue keyed = json(R"({"$ref":"#/definitions/team","$schema":"s","definitions":{"team":{
        "type":"object","properties":{"$schema":{"type":"string"}},
        "additionalProperties":{"type":"object","properties":{"name":{"type":"string"}}}}}})");
    const CollectionSchema team("team", keyed);
    EXPECT_TRUE(team.isDataFile);
    EXPECT_EQ(names(team.fields), QStringList({"name"}));
    EXPECT_EQ(team.raw["definitions"], keyed["definitions"]);
    EXPECT_EQ(team.raw["$schema"], keyed["$schema"]);

    // An object of its own properties with free extra keys is no data file.
    const CollectionSchema open("open", json(R"({"type":"object","properties":{"$schema":{},"a":{"type":"string"}},
        "additionalProperties":{"type":"object"}})"));
    EXPECT_FALSE(open.isDataFile);
    EXPECT_EQ(names(open.fields), QStringList({"a"}));

    // A root with properties of its own is read as it stands.
    const CollectionSchema own("own", json(R"({"$ref":"#/definitions/d","properties":{"a":{"type":"string"}},
        "definitions":{"d":{"properties":{"b":{"type":"string"}}}}})"));
    EXPECT_EQ(names(own.fields), QStringList({"a"}));

    // References that lead nowhere or in a circle leave the root as it is.
    for (const char *text : {R"({"$ref":"#/definitions/none","properties":{"a":{}}})",
                             R"({"$ref":"#/definitions/a","definitions":{"a":{"$ref":"#/definitions/a"}}})",
                             R"({"$ref":"#/definitions/a/0","definitions":{"a":[1]}})"})
        EXPECT_NO_THROW(CollectionSchema("x", JSONValue::parse(text))) << text;
}

TEST(CollectionSchema, OrderedByPropertyOrder)
{
    CollectionSchema schema("blog", json(R"({"properties":{
        "title": {"type": "string"}, "date": {"type": "string"}, "a": {"type": "string"},
        "seo": {"type": "object", "properties": {"image": {"type": "string"}, "title": {"type": "string"},
                                                  "meta": {"type": "object", "properties": {"x": {}, "y": {}}}}},
        "links": {"type": "array", "items": {"type": "object", "properties": {"href": {}, "label": {}}}},
        "map": {"type": "object", "additionalProperties": {"type": "object", "properties": {"q": {}, "p": {}}}}
    }})"));
    schema.isDataFile = true;
    EXPECT_EQ(names(schema.fields), QStringList({"a", "date", "links", "map", "seo", "title"}));
    EXPECT_EQ(names(schema.ordered({}).fields), names(schema.fields));

    const CollectionSchema ordered = schema.ordered({{"", {"title", "date", "title", "missing"}},
                                                     {"seo", {"title", "meta"}},
                                                     {"seo.meta", {"y"}},
                                                     {"links", {"label"}},
                                                     {"map", {"q"}}});
    EXPECT_EQ(names(ordered.fields), QStringList({"title", "date", "a", "links", "map", "seo"}));
    EXPECT_EQ(ordered.fields[3].kind.describe(), "list(object{label: unknown(ohne type), href: unknown(ohne type)})");
    EXPECT_EQ(ordered.fields[4].kind, schema.fields[3].kind); // dictionaries keep their order
    EXPECT_EQ(ordered.fields[5].kind.describe(),
              "object{title: text, meta: object{y: unknown(ohne type), x: unknown(ohne type)}, image: text}");
    EXPECT_EQ(ordered.name, schema.name);
    EXPECT_EQ(ordered.raw, schema.raw);
    EXPECT_TRUE(ordered.isDataFile);
}

class CollectionSchemaLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.isValid());
        ASSERT_TRUE(QDir(site.path()).mkpath(".astro/collections"));
    }
    void write(const QString &name, const QByteArray &text)
    {
        QFile file(QDir(site.path()).filePath(".astro/collections/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir site;
};

TEST_F(CollectionSchemaLoading, ListsSchemaFilesByName)
{
    write("b.schema.json", R"({"properties":{"x":{"type":"number"}}})");
    write("a.schema.json", R"({"properties":{"$schema":{"type":"string"},"y":{"type":"string"}}})");
    write("notes.json", "not json");
    const std::vector<CollectionSchema> schemas = CollectionSchema::loadAll(site.path());
    ASSERT_EQ(schemas.size(), 2u);
    EXPECT_EQ(schemas[0].name, "a");
    EXPECT_EQ(names(schemas[0].fields), QStringList({"y"}));
    EXPECT_EQ(schemas[1].name, "b");
    EXPECT_EQ(schemas[1].fields[0].kind, FieldKind::number());

    QTemporaryDir empty;
    EXPECT_TRUE(CollectionSchema::loadAll(empty.path()).empty());
}

TEST_F(CollectionSchemaLoading, BrokenFileFailsTheWholeLoad)
{
    write("a.schema.json", R"({"properties":{}})");
    write("b.schema.json", R"({"properties":)");
    try {
        CollectionSchema::loadAll(site.path());
        FAIL() << "a broken schema file must fail";
    } catch (const CollectionSchema::LoadError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("„b.schema.json“"))) << error.what();
        EXPECT_TRUE(error.path().endsWith(".astro/collections/b.schema.json"));
    }
    EXPECT_THROW(CollectionSchema::contentsOf(QDir(site.path()).filePath(".astro/collections/b.schema.json")),
                 CollectionSchema::LoadError);
    EXPECT_THROW(CollectionSchema::contentsOf(QDir(site.path()).filePath("missing.schema.json")),
                 CollectionSchema::LoadError);
}

TEST_F(CollectionSchemaLoading, UnreadableEntryAndFolder)
{
    ASSERT_TRUE(QDir(site.path()).mkpath(".astro/collections/dir.schema.json"));
    EXPECT_THROW(CollectionSchema::loadAll(site.path()), CollectionSchema::LoadError);

    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath(".astro"));
    QFile file(QDir(other.path()).filePath(".astro/collections"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // a file where the folder should be
    file.close();
    EXPECT_THROW(CollectionSchema::loadAll(other.path()), CollectionSchema::LoadError);
}

TEST_F(CollectionSchemaLoading, LinksOutOfTheSiteArePassedOver)
{
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath("secret.json");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"properties":{"secret":{"type":"string"}}})");
    file.close();
    ASSERT_TRUE(QFile::link(target, QDir(site.path()).filePath(".astro/collections/leak.schema.json")));
    write("a.schema.json", R"({"properties":{}})");
    const std::vector<CollectionSchema> schemas = CollectionSchema::loadAll(site.path());
    ASSERT_EQ(schemas.size(), 1u);
    EXPECT_EQ(schemas[0].name, "a");
}

} // namespace

// An intersection (Starlight's docs schema with its extension) lists its
// fields in the members of "allOf", nested ones included; the first member
// that names a field gives it, and every member's required names count.
TEST(CollectionSchema, FieldsOfAnIntersection)
{
    const CollectionSchema schema("docs", json(R"({
        "$ref": "#/definitions/docs",
        "definitions": {"docs": {"allOf": [
            {"type": "object", "required": ["title"], "properties": {
                "title": {"type": "string"},
                "description": {"type": "string"},
                "$schema": {"type": "string"}}},
            {"allOf": [
                {"type": "object", "required": ["banner"], "properties": {
                    "banner": {"type": "string"},
                    "title": {"type": "number"}}}]}
        ]}},
        "$schema": "http://json-schema.org/draft-07/schema#"
    })"));
    EXPECT_EQ(names(schema.fields), QStringList({"banner", "description", "title"}));
    ASSERT_EQ(schema.fields.size(), 3u);
    EXPECT_TRUE(schema.fields[0].required);
    EXPECT_FALSE(schema.fields[1].required);
    EXPECT_TRUE(schema.fields[2].required);
    EXPECT_EQ(schema.fields[2].kind.describe(), "text");
}

// Value types of entry documents: formats by path, TOML front matter, and
// the texts derived from validation issues.

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/FieldWrite.h"
#include "EntryDocuments/TOMLFrontmatter.h"
#include "EntryDocuments/ValidationResult.h"
#include "ProjectModel/JSONError.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(DataFileFormat, FollowsTheExtensionOfTheLastPathComponent)
{
    using F = DataFile::Format;
    const std::vector<std::pair<const char *, std::optional<F>>> cases{
        {"data.json", F::Json},      {"DATA.JSON", F::Json},     {"a/b.c/team.Json", F::Json}, {"x.yml", F::Yaml},
        {"x.YML", F::Yaml},          {"x.yaml", F::Yaml},        {"x.toml", F::Toml},          {"x.md", std::nullopt},
        {"x.mdx", std::nullopt},     {"x", std::nullopt},        {"x.json.bak", std::nullopt}, {".json", std::nullopt},
        {"a.d/.json", std::nullopt}, {"a.json/x", std::nullopt},
    };
    for (const auto &[path, format] : cases)
        EXPECT_EQ(DataFile::formatOfPath(QString::fromUtf8(path)), format) << path;

    EXPECT_TRUE(DataFile::isReadOnly(QStringLiteral("a.toml")));
    EXPECT_TRUE(DataFile::isReadOnly(QStringLiteral("a.TOML")));
    EXPECT_FALSE(DataFile::isReadOnly(QStringLiteral("a.json")));
    EXPECT_FALSE(DataFile::isReadOnly(QStringLiteral("a.md")));
    EXPECT_EQ(dataFileFormatFromString(QStringLiteral("yaml")), F::Yaml);
    EXPECT_EQ(dataFileFormatFromString(QStringLiteral("yml")), std::nullopt);
}

TEST(DataFileReading, RequiresShapeEntriesIdsAndData)
{
    EXPECT_EQ(DataFile::fromJSON(JSONValue::parse(R"({"shape":"array","entries":[{"id":"a","data":null}]})")),
              (DataFile{DataFile::Shape::Array, {{QStringLiteral("a"), JSONValue()}}}));
    for (const char *json :
         {R"({"entries":[]})", R"({"shape":"array"})", R"({"shape":"list","entries":[]})",
          R"({"shape":"array","entries":[{"data":1}]})", R"({"shape":"array","entries":[{"id":"a"}]})",
          R"({"shape":"array","entries":[{"id":3,"data":1}]})"})
        EXPECT_THROW(DataFile::fromJSON(JSONValue::parse(json)), JSONError) << json;
}

TEST(FieldWriteReading, KnowsTheFiveMethodsAndNothingElse)
{
    const std::vector<std::pair<const char *, WriteMethod>> methods{{"cst", WriteMethod::Cst},
                                                                    {"append", WriteMethod::Append},
                                                                    {"remove", WriteMethod::Remove},
                                                                    {"document", WriteMethod::Document},
                                                                    {"unchanged", WriteMethod::Unchanged}};
    for (const auto &[name, method] : methods) {
        JSONValue json(JSONValue::Object{{"text", "T"}, {"method", QString::fromLatin1(name)}});
        EXPECT_EQ(FieldWrite::fromJSON(json), (FieldWrite{QStringLiteral("T"), method}));
        EXPECT_EQ(toString(method), QString::fromLatin1(name));
    }
    EXPECT_THROW(FieldWrite::fromJSON(JSONValue::parse(R"({"text":"T","method":"CST"})")), JSONError);
    EXPECT_THROW(FieldWrite::fromJSON(JSONValue::parse(R"({"method":"cst"})")), JSONError);
}

TEST(TOMLFrontmatter, IsPlusSignsAtTheVeryStartAfterByteOrderMarks)
{
    const QChar bom(0xFEFF);
    EXPECT_TRUE(hasTOMLFrontmatter(QStringLiteral("+++\na = 1\n+++\n")));
    EXPECT_TRUE(hasTOMLFrontmatter(QString(bom) + QStringLiteral("+++")));
    EXPECT_TRUE(hasTOMLFrontmatter(QString(bom) + bom + QStringLiteral("+++x")));
    EXPECT_FALSE(hasTOMLFrontmatter(QStringLiteral(" +++")));
    EXPECT_FALSE(hasTOMLFrontmatter(QStringLiteral("\n+++")));
    EXPECT_FALSE(hasTOMLFrontmatter(QStringLiteral("---\n+++")));
    EXPECT_FALSE(hasTOMLFrontmatter(QStringLiteral("++")));
    EXPECT_FALSE(hasTOMLFrontmatter(QString()));
}

namespace {
ValidationIssue issue(const char *path, const char *keyword, std::optional<QString> message = std::nullopt,
                      const char *params = nullptr)
{
    ValidationIssue result{QString::fromUtf8(path), QString::fromUtf8(keyword), message, std::nullopt};
    if (params)
        result.params = JSONValue::parse(params);
    return result;
}
} // namespace

TEST(ValidationIssue, BelongsToTheMissingFieldOrTheFirstStepOfItsPath)
{
    EXPECT_EQ(issue("", "required", {}, R"({"missingProperty":"title"})").field(), QStringLiteral("title"));
    EXPECT_EQ(issue("", "required").field(), std::nullopt);
    EXPECT_EQ(issue("", "required", {}, R"({"missingProperty":3})").field(), std::nullopt);
    EXPECT_EQ(issue("/seo", "required", {}, R"({"missingProperty":"title"})").field(), QStringLiteral("seo"));
    EXPECT_EQ(issue("", "type").field(), std::nullopt);
    EXPECT_EQ(issue("//a", "type").field(), QStringLiteral("a"));
    EXPECT_EQ(issue("/tags/0", "pattern").field(), QStringLiteral("tags"));
    EXPECT_EQ(issue("/seo/title", "type").field(), QStringLiteral("seo"));
}

TEST(ValidationIssue, DescribesItselfWithPathKeywordAndMessage)
{
    EXPECT_EQ(issue("", "required").description(), QStringLiteral("/ required: "));
    EXPECT_EQ(issue("/title", "maxLength", QStringLiteral("zu lang")).description(),
              QStringLiteral("/title maxLength: zu lang"));
}

TEST(ValidationIssue, PlainMessagesAreGermanWithTheLimitAsAWholeNumber)
{
    const std::vector<std::pair<ValidationIssue, QString>> cases{
        {issue("", "required"), QStringLiteral("Pflichtfeld")},
        {issue("/t", "maxLength", {}, R"({"limit":2.9})"), QStringLiteral("Höchstens 2 Zeichen")},
        {issue("/t", "maxLength", {}, R"({"limit":"5"})"), QStringLiteral("Höchstens 0 Zeichen")},
        {issue("/t", "maxLength", {}, R"({"limit":1e300})"), QStringLiteral("Höchstens 0 Zeichen")},
        {issue("/t", "minLength", {}, R"({"limit":1})"), QStringLiteral("Darf nicht leer sein")},
        {issue("/t", "minLength", {}, R"({"limit":3})"), QStringLiteral("Mindestens 3 Zeichen")},
        {issue("/t", "minLength"), QStringLiteral("Mindestens 0 Zeichen")},
        {issue("/t", "pattern"), QStringLiteral("Format passt nicht")},
        {issue("/t", "enum"), QStringLiteral("Kein erlaubter Wert")},
        {issue("/t", "type"), QStringLiteral("Falscher Typ")},
        {issue("/t", "minimum"), QStringLiteral("Wert zu klein")},
        {issue("/t", "exclusiveMinimum"), QStringLiteral("Wert zu klein")},
        {issue("/t", "maximum", QStringLiteral("Höchstens 5")), QStringLiteral("Höchstens 5")},
        {issue("/t", "maximum", QString()), QString()},
        {issue("/t", "maximum"), QStringLiteral("maximum")},
        {issue("/t", "Required"), QStringLiteral("Required")},
    };
    for (const auto &[i, expected] : cases)
        EXPECT_EQ(i.plainMessage(), expected) << i.description().toStdString();
}

TEST(ValidationIssue, LocatedMessagesNameThePlaceWithListsCountedFromOne)
{
    const std::vector<std::pair<ValidationIssue, QString>> cases{
        {issue("/tags/2", "maxLength", {}, R"({"limit":20})"), QStringLiteral("tags › Nr. 3: Höchstens 20 Zeichen")},
        {issue("", "required", {}, R"({"missingProperty":"title"})"), QStringLiteral("title: Pflichtfeld")},
        {issue("/items/0/label", "minLength", {}, R"({"limit":1})"),
         QStringLiteral("items › Nr. 1 › label: Darf nicht leer sein")},
        {issue("/seo", "required", {}, R"({"missingProperty":"bild"})"), QStringLiteral("seo › bild: Pflichtfeld")},
        // no place at all: the plain message alone, without ": "
        {issue("", "type"), QStringLiteral("Falscher Typ")},
        {issue("//", "required", {}, R"({"missingProperty":3})"), QStringLiteral("Pflichtfeld")},
        // signed numbers are numbers; the largest 64-bit one has no successor
        {issue("/a/-1/+4", "type"), QStringLiteral("a › Nr. 0 › Nr. 5: Falscher Typ")},
        {issue("/m/9223372036854775807", "type"), QStringLiteral("m › 9223372036854775807: Falscher Typ")},
        {issue("/m/99999999999999999999/1e3", "type"), QStringLiteral("m › 99999999999999999999 › 1e3: Falscher Typ")},
    };
    for (const auto &[i, expected] : cases)
        EXPECT_EQ(i.locatedMessage(), expected) << i.description().toStdString();
}

TEST(ValidationResultReading, TakesOptionalMessageAndParams)
{
    const auto result = ValidationResult::fromJSON(JSONValue::parse(R"({"valid":false,"errors":[
        {"path":"","keyword":"required","message":null,"params":{"missingProperty":"t"}},
        {"path":"/a","keyword":"type"}]})"));
    EXPECT_FALSE(result.valid);
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0].message, std::nullopt);
    EXPECT_EQ(result.errors[0].field(), QStringLiteral("t"));
    EXPECT_EQ(result.errors[1].params, std::nullopt);
    EXPECT_THROW(ValidationResult::fromJSON(JSONValue::parse(R"({"valid":true})")), JSONError);
    EXPECT_THROW(ValidationResult::fromJSON(JSONValue::parse(R"({"valid":true,"errors":[{"path":"/a"}]})")), JSONError);
}

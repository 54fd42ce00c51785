/*
 * Runs the reference check on one fixed schema, with a table of target collections by field name
 * and a table of known ids by collection. Entry data is parsed from JSON and passed with these
 * tables to findings(), which reports references whose id is not in the target's set. One test
 * fixes the order and content of the findings, the other the input for which nothing may be
 * reported.
 */
#include "EntryDocuments/ReferenceCheck.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using ReferenceCheck::Finding;

namespace {

Field field(const QString &name, FieldKind kind)
{
    return Field(name, std::move(kind), false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
}

const std::vector<Field> schema = {
    field("author", FieldKind::reference()),
    field("related", FieldKind::list(FieldKind::reference())),
    field("byRole", FieldKind::dictionary(FieldKind::reference())),
    field("seo", FieldKind::object({field("editor", FieldKind::reference()), field("title", FieldKind::text())})),
    field("title", FieldKind::text()),
};
// Keys are bare field names, even for nested fields: "editor" lies inside "seo" but is looked up
// without that prefix.
const std::map<QString, QString> targets = {
    {"author", "team"}, {"related", "blog"}, {"byRole", "team"}, {"editor", "team"}};
const std::map<QString, QSet<QString>> ids = {{"team", {"anna", "bert"}}, {"blog", {"a", "c"}}};

std::map<QString, JSONValue> data(const char *json)
{
    const JSONValue value = JSONValue::parse(json);
    // The text must be a JSON object, because the result of objectValue() is dereferenced without
    // a check.
    return *value.objectValue();
}

} // namespace

TEST(ReferenceCheck, findsMissingEntriesInDiscoveryOrder)
{
    // Fields are visited in schema order, not in the order of this text, and dictionary keys are
    // sorted, so "a" comes before "z". An "id" wins over a "slug" even when it is empty: author is
    // reported with "" although "anna" exists.
    const auto found = ReferenceCheck::findings(
        schema, data(R"({"title":"x","byRole":{"z":"nina","a":{"id":"otto","slug":"anna"}},"related":["a","b","c"],
                 "author":{"id":"","slug":"anna"},"seo":{"editor":"karl","title":"t"}})"),
        targets, ids);
    EXPECT_EQ(found, (std::vector<Finding>{{"/author", "", "team"},
                                           {"/related/1", "b", "blog"},
                                           {"/byRole/a", "otto", "team"},
                                           {"/byRole/z", "nina", "team"},
                                           {"/seo/editor", "karl", "team"}}));
    EXPECT_EQ(found[4].field(), QString("seo"));
    // A pointer whose first part is empty names no field.
    EXPECT_EQ(Finding({"//", "x", "y"}).field(), std::nullopt);
    EXPECT_EQ(found[1].message(), QString("Eintrag „b“ gibt es in blog nicht"));
}

TEST(ReferenceCheck, checksNothingItCannotJudge)
{
    // A text where a list is expected, a number, a boolean and an empty text are all passed over.
    const auto values = data(R"({"author":"niemand","related":"b","byRole":{"a":5,"b":true,"c":""}})");
    EXPECT_TRUE(ReferenceCheck::findings(schema, values, {}, ids).empty());
    EXPECT_TRUE(ReferenceCheck::findings(schema, values, targets, {}).empty());
    EXPECT_EQ(ReferenceCheck::findings(schema, values, targets, ids).size(), 1u); // only "niemand"
    EXPECT_TRUE(ReferenceCheck::findings({}, values, targets, ids).empty());
    // Without an "id" the slug serves as the id.
    EXPECT_EQ(ReferenceCheck::id(JSONValue(JSONValue::Object{{"slug", "s"}})), QString("s"));
    EXPECT_EQ(ReferenceCheck::id(JSONValue(JSONValue::Array{})), std::nullopt);
}

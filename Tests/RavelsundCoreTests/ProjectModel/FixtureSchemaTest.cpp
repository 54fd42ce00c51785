/*
 * Loads the schemas of the blog fixture from disk and compares what the loader made of them with a
 * hand-written table. Names, kinds, and the required and nullable flags go through one shared
 * helper, and then defaults, length limits and the kept raw JSON are checked one by one. The
 * result is read by position, so the order of collections and fields is part of the expectation.
 */
#include "ProjectModel/CollectionSchema.h"
#include "Support/FixtureSites.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

struct Expected
{
    const char *name;
    // Compared with the text of describe(), which spells nested kinds out, so one string covers a
    // whole list or object.
    const char *kind;
    bool required;
    bool nullable;
};

// Compares field by field in order, so a field that moves fails like one that changes.
void expectFields(const CollectionSchema &schema, const std::vector<Expected> &expected)
{
    // A fatal failure leaves this helper before the loop could index past the shorter list. The
    // calling test carries on.
    ASSERT_EQ(schema.fields.size(), expected.size()) << schema.name.toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        const Field &field = schema.fields[i];
        EXPECT_EQ(field.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(field.kind.describe(), QString::fromUtf8(expected[i].kind)) << expected[i].name;
        EXPECT_EQ(field.required, expected[i].required) << expected[i].name;
        EXPECT_EQ(field.nullable, expected[i].nullable) << expected[i].name;
    }
}

// The schemas of the blog fixture as real "astro sync" wrote them.
TEST(FixtureSchemas, BlogSiteLoadsWithTheRightKinds)
{
    const std::vector<CollectionSchema> schemas = CollectionSchema::loadAll(Testing::fixtureSitePath("blog"));
    // Both collections are needed below, where they are taken by index with "authors" first.
    ASSERT_EQ(schemas.size(), 2u);

    const CollectionSchema &authors = schemas[0];
    EXPECT_EQ(authors.name, "authors");
    EXPECT_TRUE(authors.isDataFile);
    expectFields(authors,
                 {{"bio", "text", false, false}, {"email", "text", false, false}, {"name", "text", true, false}});
    // The raw document keeps its "definitions" and its outer type, although the fields come from
    // the schema inside.
    ASSERT_TRUE(authors.raw.find("definitions"));
    EXPECT_EQ(authors.raw["type"], JSONValue("object"));

    const CollectionSchema &blog = schemas[1];
    EXPECT_EQ(blog.name, "blog");
    EXPECT_FALSE(blog.isDataFile);
    expectFields(blog, {
                           {"author", "reference", true, false},
                           {"category", "choice(news, reise, technik)", false, false},
                           {"cover", "text", false, false},
                           {"date", "date", true, false},
                           {"description", "text", false, false},
                           {"draft", "boolean", false, false},
                           {"links", "list(object{href: text, label: text})", false, false},
                           {"rating", "number", false, false},
                           {"readingTime", "integer", false, false},
                           {"seo", "object{noindex: boolean, title: text}", false, false},
                           {"tags", "list(text)", false, false},
                           {"title", "text", true, false},
                           {"translations", "dictionary(text)", false, false},
                           {"updated", "date", false, true},
                       });
    // Returns a copy of the named field. The name must exist in the schema, since the search
    // result is dereferenced without a check for the end.
    const auto field = [&](const char *name) {
        return *std::find_if(blog.fields.begin(), blog.fields.end(), [&](const Field &f) { return f.name == name; });
    };
    EXPECT_EQ(field("category").defaultValue, JSONValue("news"));
    EXPECT_EQ(field("draft").defaultValue, JSONValue(false));
    // An empty array is a default of its own and must not be read as no default.
    EXPECT_EQ(field("tags").defaultValue, JSONValue(JSONValue::Array{}));
    EXPECT_EQ(field("title").minLength, 2);
    EXPECT_EQ(field("title").maxLength, 120);
    EXPECT_EQ(field("description").maxLength, 160);

    // Validation gets the file as it stands.
    QFile file(Testing::fixtureSitePath("blog") + "/.astro/collections/blog.schema.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both sides are parsed values, so this compares content and not the spacing of the file.
    EXPECT_EQ(blog.raw, JSONValue::parse(file.readAll()));
}

} // namespace

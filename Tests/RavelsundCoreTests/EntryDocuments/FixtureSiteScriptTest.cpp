#include "EntryDocuments/ScriptEngine.h"
#include "ProjectModel/CollectionSchema.h"

#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::awaitTask;

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

const CollectionSchema &schemaNamed(const std::vector<CollectionSchema> &schemas, const QString &name)
{
    for (const CollectionSchema &schema : schemas) {
        if (schema.name == name)
            return schema;
    }
    ADD_FAILURE() << "no schema " << name.toStdString();
    return schemas.front();
}

class FixtureSiteScript : public ::testing::Test
{
protected:
    QString site = Testing::fixtureSitePath(QStringLiteral("blog"));
    ScriptEngine engine;
    std::vector<CollectionSchema> schemas = CollectionSchema::loadAll(site);
};

} // namespace

// The schemas Astro generated for the fixture site, read by the real script:
// the form shows the fields in the order the configuration declares them.
TEST_F(FixtureSiteScript, PropertyOrderOfTheGeneratedSchemasFollowsTheConfiguration)
{
    const QString text = readText(site + "/.astro/collections/blog.schema.json");
    const auto order = awaitTask(engine.propertyOrder(text));
    const QStringList expected{"title",  "description", "date",        "updated", "tags", "draft", "cover",
                               "author", "category",    "readingTime", "rating",  "seo",  "links", "translations"};
    ASSERT_TRUE(order.count(QString()));
    EXPECT_EQ(order.at(QString()), expected + QStringList{"$schema"}); // Astro's own editor hint, last
    EXPECT_EQ(order.at(QStringLiteral("seo")), (QStringList{"title", "noindex"}));

    const CollectionSchema ordered = schemaNamed(schemas, "blog").ordered(order);
    QStringList names;
    for (const Field &field : ordered.fields)
        names << field.name;
    EXPECT_EQ(names, expected); // the hint is no field of the form

    // A file() collection: the schema is an object keyed by id; its entries'
    // fields stand at the top.
    const auto authors = awaitTask(engine.propertyOrder(readText(site + "/.astro/collections/authors.schema.json")));
    EXPECT_EQ(authors.at(QString()), (QStringList{"$schema", "name", "email", "bio"}));
    QStringList authorFields;
    for (const Field &field : schemaNamed(schemas, "authors").ordered(authors).fields)
        authorFields << field.name;
    EXPECT_EQ(authorFields, (QStringList{"name", "email", "bio"}));
}

// The items of the authors file carry the "id" that Astro's file loader
// needs; validating them against the entry schema does not call it unknown.
TEST_F(FixtureSiteScript, DataFileEntriesValidateWithTheirIds)
{
    const JSONValue schema = schemaNamed(schemas, "authors").raw;
    const DataFile file = awaitTask(engine.dataFile(readText(site + "/src/data/authors.json"), DataFile::Format::Json));
    ASSERT_EQ(file.entries.size(), 2u);
    for (const DataFile::Entry &entry : file.entries) {
        const ValidationResult result = awaitTask(engine.validate(entry.data, schema));
        EXPECT_TRUE(result.valid) << entry.id.toStdString();
        EXPECT_TRUE(result.errors.empty()) << result.errors.front().description().toStdString();
    }

    const ValidationResult broken =
        awaitTask(engine.validate(JSONValue::parse(R"({"id":"x","email":"keine Adresse","web":"w"})"), schema));
    EXPECT_FALSE(broken.valid);
    QStringList messages;
    for (const ValidationIssue &issue : broken.errors)
        messages << issue.field().value_or("-") + ": " + issue.plainMessage();
    messages.sort();
    EXPECT_EQ(messages,
              (QStringList{"-: Unbekanntes Feld „web“", "email: Kein gültiges Format (email)", "name: Pflichtfeld"}));
}

// Every entry of the fixture validates against its real schema; broken data
// gives the German messages shown under the fields.
TEST_F(FixtureSiteScript, EntriesValidateAgainstTheGeneratedSchemas)
{
    const JSONValue schema = schemaNamed(schemas, "blog").raw;
    QDirIterator it(site + "/src/content/blog", {"*.md"}, QDir::Files, QDirIterator::Subdirectories);
    int entries = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const JSONValue data = awaitTask(engine.data(readText(path)));
        const ValidationResult result = awaitTask(engine.validate(data, schema));
        EXPECT_TRUE(result.valid) << path.toStdString();
        ++entries;
    }
    EXPECT_EQ(entries, 3);

    const QString broken = "---\n"
                           "title: A\n"
                           "date: gestern\n"
                           "category: sport\n"
                           "description: " +
                           QString(170, u'x') + "\n---\nText\n";
    const ValidationResult result = awaitTask(engine.validate(awaitTask(engine.data(broken)), schema));
    EXPECT_FALSE(result.valid);
    std::map<QString, QString> messages;
    for (const ValidationIssue &issue : result.errors)
        messages.emplace(issue.field().value_or(QString()), issue.plainMessage());
    EXPECT_EQ(messages["title"], "Mindestens 2 Zeichen");
    EXPECT_EQ(messages["description"], "Höchstens 160 Zeichen");
    EXPECT_EQ(messages["author"], "Pflichtfeld");
    EXPECT_EQ(messages["category"], "Kein erlaubter Wert");
    EXPECT_EQ(messages["date"], "Kein gültiges Datum – die Form ist JJJJ-MM-TT");
}

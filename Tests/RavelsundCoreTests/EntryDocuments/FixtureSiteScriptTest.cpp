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

    // A file() collection: the entries' properties sit under the keyed
    // object's "additionalProperties", beside the root's own "$schema".
    const auto authorsOrder =
        awaitTask(engine.propertyOrder(readText(site + "/.astro/collections/authors.schema.json")));
    QStringList authorFields;
    for (const Field &field : schemaNamed(schemas, "authors").ordered(authorsOrder).fields)
        authorFields << field.name;
    EXPECT_EQ(authorFields, (QStringList{"name", "email", "bio"}));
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
    EXPECT_EQ(messages["date"], "Kein gültiges Datum");
}

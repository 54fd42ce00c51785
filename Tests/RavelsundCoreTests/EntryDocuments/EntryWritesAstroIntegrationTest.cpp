// What the script writes keeps a real site building: a new entry with a
// date-time held as text, and edits of text fields and of a quoted flow
// list, in a copy of the fixture blog, built by its own Astro.

#include "EntryDocuments/FieldWrite.h"
#include "EntryDocuments/ScriptEngine.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/EntryTemplate.h"

#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::awaitTask;

namespace {

QString read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void write(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text.toUtf8());
}

// Runs the site's own Astro; the output on failure.
std::optional<QString> astro(const QString &site, const QStringList &arguments)
{
    return Testing::runSiteAstro(site, arguments);
}

TEST(EntryWritesAstroIntegration, newEntriesAndEditsOfTextFieldsAndFlowListsBuild)
{
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    QString reason;
    ASSERT_TRUE(Testing::copyFixtureSite("blog", copy.path(), true, &reason)) << reason.toStdString();
    const QString site = copy.path();

    // A required date-time held as text (Zod 3's spelling of
    // z.iso.datetime()) and a free text beside the fixture's fields.
    const QString configPath = site + "/src/content.config.ts";
    QString config = read(configPath);
    const QString titleLine = "      title: z.string().min(2).max(120),\n";
    ASSERT_TRUE(config.contains(titleLine));
    config.replace(titleLine, titleLine + "      publishDate: z.string().datetime(),\n"
                                          "      code: z.string().optional(),\n");
    write(configPath, config);
    // One entry, whose page shows the fields as the site reads them.
    ASSERT_TRUE(QFile::remove(site + "/src/content/blog/ueber-uns.md"));
    ASSERT_TRUE(QDir(site + "/src/content/blog/2024-05-01-erster-beitrag").removeRecursively());
    const QString entryPath = site + "/src/content/blog/hallo-welt.md";
    write(entryPath, "---\ntitle: Hallo Welt\npublishDate: \"2024-03-04T10:00:00Z\"\ncode: abc\n"
                     "date: 2024-03-04\ntags: [\"test\", \"markdown\"]\nauthor: anna\n---\n\nDer erste Text.\n");
    write(site + "/src/pages/blog/[...slug].astro",
          "---\nimport { getCollection, render } from 'astro:content';\n"
          "export async function getStaticPaths() {\n"
          "  const posts = await getCollection('blog');\n"
          "  return posts.map((post) => ({ params: { slug: post.id }, props: { post } }));\n}\n"
          "const { post } = Astro.props;\nconst { Content } = await render(post);\n---\n"
          "<h1>{post.data.title}</h1>\n<p class=\"pub\">{post.data.publishDate}</p>\n"
          "<p class=\"code\">{post.data.code}</p>\n<p class=\"date\">{post.data.date.toISOString()}</p>\n"
          "<ul>{post.data.tags.map((tag) => <li>{tag}</li>)}</ul>\n<Content />\n");

    const auto synced = astro(site, {"sync"});
    ASSERT_FALSE(synced) << synced->toStdString();
    const CollectionSchema schema = CollectionSchema::contentsOf(site + "/.astro/collections/blog.schema.json");

    ScriptEngine engine;
    // A new entry as the window makes it: required dates pre-filled with now.
    const QDateTime now = QDateTime::fromString("2026-12-17T08:52:44Z", Qt::ISODate);
    ScriptEngine::Pairs values =
        EntryTemplate::initialValues(schema, "Neuer Beitrag", "neuer-beitrag", now, QString("2024-03-04T10:00:00Z"));
    values.emplace_back("author", JSONValue("jonas"));
    const QString created = awaitTask(engine.newEntryText(values, schema.raw));
    EXPECT_TRUE(created.contains("\npublishDate: \"2026-12-17T08:52:44Z\"\n")) << created.toStdString();
    EXPECT_TRUE(created.contains("\ndate: 2026-12-17T08:52:44Z\n")) << created.toStdString();
    // Retyped: still a text.
    const QString retyped =
        awaitTask(engine.setField("publishDate", JSONValue("2026-12-18T09:00:00Z"), created, schema.raw)).text;
    EXPECT_TRUE(retyped.contains("\npublishDate: \"2026-12-18T09:00:00Z\"\n")) << retyped.toStdString();
    write(site + "/src/content/blog/neuer-beitrag.md", retyped + "Neu.\n");

    // Edits of the existing entry: a tag added to the quoted flow list, a
    // title that looks like a date, a code that looks like a number.
    QString text = read(entryPath);
    text = awaitTask(engine.setField("tags", JSONValue(JSONValue::Array{"test", "markdown", "neu"}), text, schema.raw))
               .text;
    text = awaitTask(engine.setField("title", JSONValue("2024-05-01"), text, schema.raw)).text;
    text = awaitTask(engine.setField("code", JSONValue("0x1F"), text, schema.raw)).text;
    EXPECT_EQ(text,
              "---\ntitle: \"2024-05-01\"\npublishDate: \"2024-03-04T10:00:00Z\"\ncode: \"0x1F\"\n"
              "date: 2024-03-04\ntags: [\"test\", \"markdown\", \"neu\"]\nauthor: anna\n---\n\nDer erste Text.\n");
    write(entryPath, text);

    const auto built = astro(site, {"build"});
    ASSERT_FALSE(built) << built->toStdString();
    const QString page = read(site + "/dist/blog/hallo-welt/index.html");
    EXPECT_TRUE(page.contains("<h1>2024-05-01</h1>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<p class=\"code\">0x1F</p>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<li>test</li><li>markdown</li><li>neu</li>")) << page.toStdString();
    const QString fresh = read(site + "/dist/blog/neuer-beitrag/index.html");
    EXPECT_TRUE(fresh.contains("<p class=\"pub\">2026-12-18T09:00:00Z</p>")) << fresh.toStdString();
    EXPECT_TRUE(fresh.contains("<p class=\"date\">2026-12-17T08:52:44.000Z</p>")) << fresh.toStdString();
}

} // namespace

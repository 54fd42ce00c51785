#include "Collections/CollectionScaffold.h"
#include "Collections/LayoutProps.h"
#include "Collections/RouteScaffold.h"
#include "ProjectModel/CollectionSchema.h"
#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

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

// A collection inserted into the fixture's real configuration and route pages
// generated from a layout's props are accepted by the real Astro: sync makes
// the collection's schema, and the build renders the entry and the overview.
TEST(ScaffoldAstroIntegration, insertedCollectionAndRoutePagesBuild)
{
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    QString reason;
    ASSERT_TRUE(Testing::copyFixtureSite("blog", copy.path(), true, &reason)) << reason.toStdString();
    const QString site = copy.path();

    const CollectionScaffold::Plan plan{"field-notes", CollectionScaffold::Kind::Markdown,
                                        CollectionScaffold::Template::Posts, true};
    const QString configPath = site + "/src/content.config.ts";
    const CollectionScaffold::Outcome outcome = CollectionScaffold::insert(plan, read(configPath));
    ASSERT_EQ(outcome.kind, CollectionScaffold::Outcome::Kind::Updated) << outcome.reason.toStdString();
    write(configPath, outcome.text);
    write(site + "/src/content/field-notes/erste-notiz.md",
          "---\ntitle: Erste Notiz\ndate: 2024-05-01\n---\n\nAm Fluss.\n");
    write(site + "/src/content/field-notes/entwurf.md",
          "---\ntitle: Entwurf\ndate: 2024-06-01\ndraft: true\n---\n\nNoch nicht.\n");

    const auto synced = astro(site, {"sync"});
    ASSERT_FALSE(synced) << synced->toStdString() << "\n" << outcome.text.toStdString();
    const QString schemaFile = site + "/.astro/collections/field-notes.schema.json";
    ASSERT_TRUE(QFileInfo::exists(schemaFile));
    const CollectionSchema schema = CollectionSchema::contentsOf(schemaFile);

    write(site + "/src/layouts/Base.astro",
          "---\ninterface Props {\n  title: string;\n  published?: Date;\n}\n"
          "const { title, published } = Astro.props;\n---\n"
          "<html lang=\"de\"><head><title>{title}</title></head><body><h1>{title}</h1>"
          "{published && <time>{published.toISOString().slice(0, 10)}</time>}<slot /></body></html>\n");
    const LayoutProps layout = LayoutProps::parse(read(site + "/src/layouts/Base.astro"),
                                                  {{schema.name, schema.fields}}, {{schema.name, {"cover"}}});
    ASSERT_EQ(layout.requiredNames(), QStringList{"title"});
    ASSERT_TRUE(layout.hasSlot);

    RouteScaffold::Plan route;
    route.collection = plan.name;
    route.layout = "src/layouts/Base.astro";
    route.mapping = {{"title", "title"}, {"published", "date"}};
    route.fields = schema.fields;
    route.withIndex = true;
    route.indexTitle = "Alle \"Notizen\"";
    for (const RouteScaffold::File &file : RouteScaffold::files(route))
        write(site + u'/' + file.path, file.text);

    const auto built = astro(site, {"build"});
    ASSERT_FALSE(built) << built->toStdString();
    const QString page = read(site + "/dist/field-notes/erste-notiz/index.html");
    EXPECT_TRUE(page.contains("<h1>Erste Notiz</h1>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<time>2024-05-01</time>")) << page.toStdString();
    EXPECT_TRUE(page.contains("Am Fluss.")) << page.toStdString();
    EXPECT_FALSE(QFileInfo::exists(site + "/dist/field-notes/entwurf/index.html")) << "drafts stay out of builds";
    const QString index = read(site + "/dist/field-notes/index.html");
    EXPECT_TRUE(index.contains("href=\"/field-notes/erste-notiz/\"")) << index.toStdString();
    EXPECT_TRUE(index.contains("<title>Alle &quot;Notizen&quot;</title>")) << index.toStdString();
    // The site's own pages still build.
    EXPECT_TRUE(QFileInfo::exists(site + "/dist/index.html"));
}

} // namespace

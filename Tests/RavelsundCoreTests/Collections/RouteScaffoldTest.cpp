#include "Collections/RouteScaffold.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using RouteScaffold::Plan;

namespace {

Field field(const QString &name, FieldKind kind)
{
    Field f;
    f.name = name;
    f.kind = std::move(kind);
    f.required = true;
    return f;
}

Plan plan(std::vector<Field> fields)
{
    Plan p;
    p.collection = "blog";
    p.layout = "src/layouts/Base.astro";
    p.fields = std::move(fields);
    p.withIndex = true;
    p.indexTitle = "Alle Artikel";
    return p;
}

TEST(RouteScaffold, entryPageText)
{
    Plan p = plan({field("title", FieldKind::text()), field("draft", FieldKind::boolean()),
                   field("cover", FieldKind::text()), field("my-date", FieldKind::date())});
    p.mapping = {{"title", "title"}, {"heroImage", "cover"}, {"published", "my-date"}};
    const auto files = RouteScaffold::files(p);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, QStringLiteral("src/pages/blog/[...slug].astro"));
    EXPECT_EQ(files[1].path, QStringLiteral("src/pages/blog/index.astro"));
    EXPECT_EQ(files[0].text,
              QStringLiteral("---\n/** Eine Seite je Eintrag der Collection „blog“ (angelegt von Ravelsund). */\n"
                             "import { getCollection, render } from 'astro:content';\n"
                             "import Layout from '../../layouts/Base.astro';\n\n"
                             "export async function getStaticPaths() {\n"
                             "\tconst entries = await getCollection('blog', ({ data }) => import.meta.env.PROD ? "
                             "!data.draft : true);\n"
                             "\treturn entries.map((entry) => ({ params: { slug: entry.id }, props: { entry } }));\n"
                             "}\n\nconst { entry } = Astro.props;\nconst { Content } = await render(entry);\n---\n\n"
                             "<Layout title={entry.data.title} heroImage={entry.data.cover} "
                             "published={entry.data['my-date']}>\n\t<Content />\n</Layout>\n"));
    // A date field that is no plain identifier is read with brackets in the
    // overview's sort as well.
    EXPECT_TRUE(files[1].text.contains(
        QStringLiteral(".sort((a, b) => (b.data['my-date']?.valueOf() ?? 0) - (a.data['my-date']?.valueOf() ?? 0));")));
    EXPECT_EQ(RouteScaffold::access("it's"), QStringLiteral("entry.data['it\\'s']"));
    EXPECT_EQ(RouteScaffold::access("$x_1"), QStringLiteral("entry.data.$x_1"));
}

TEST(RouteScaffold, indexPageSortAndLinks)
{
    Plan p = plan({field("date", FieldKind::date()), field("updated", FieldKind::date()), field("title", FieldKind::text())});
    p.indent = "  ";
    p.quote = "\"";
    p.indexTitle = "Die \"besten\" <Artikel>";
    EXPECT_EQ(RouteScaffold::indexPage(p),
              QStringLiteral("---\n/** Übersicht der Collection „blog“ (angelegt von Ravelsund). */\n"
                             "import { getCollection } from \"astro:content\";\n"
                             "import Layout from \"../../layouts/Base.astro\";\n\n"
                             "const entries = (await getCollection(\"blog\")).sort((a, b) => (b.data.date?.valueOf() "
                             "?? 0) - (a.data.date?.valueOf() ?? 0));\n"
                             "const base = import.meta.env.BASE_URL.replace(/\\/$/, \"\");\n---\n\n"
                             "<Layout title=\"Die &quot;besten&quot; <Artikel>\">\n  <ul>\n"
                             "    {entries.map((entry) => <li><a href={`${base}/blog/${entry.id}/`}>{entry.data.title}"
                             "</a></li>)}\n  </ul>\n</Layout>\n"));

    EXPECT_EQ(plan({field("updated", FieldKind::date())}).dateField(), QStringLiteral("updated"));
    EXPECT_EQ(plan({field("x", FieldKind::date()), field("pubDate", FieldKind::date())}).dateField(),
              QStringLiteral("pubDate"));
    EXPECT_EQ(plan({field("datum", FieldKind::text())}).dateField(), std::nullopt);
    EXPECT_FALSE(plan({field("draft", FieldKind::text())}).hasDraft());
    EXPECT_EQ(plan({field("Titel", FieldKind::text()), field("label", FieldKind::text())}).titleField(),
              QStringLiteral("label"));

    const QString byTitle = RouteScaffold::indexPage(plan({field("name", FieldKind::text())}));
    EXPECT_TRUE(byTitle.contains(
        QStringLiteral(".sort((a, b) => String(a.data.name ?? '').localeCompare(String(b.data.name ?? '')));")));
    const QString bare = RouteScaffold::indexPage(plan({field("x", FieldKind::number())}));
    EXPECT_TRUE(bare.contains(QStringLiteral("const entries = (await getCollection('blog'));\n")));
    EXPECT_TRUE(bare.contains(QStringLiteral(">{entry.id}</a>")));

    Plan outside = plan({});
    outside.layout = "layouts/Plain.astro";
    outside.withIndex = false;
    const auto files = RouteScaffold::files(outside);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].text.contains(QStringLiteral("import Layout from '../../layouts/Plain.astro';")));
    EXPECT_TRUE(files[0].text.contains(QStringLiteral("\n<Layout>\n")));
}

} // namespace

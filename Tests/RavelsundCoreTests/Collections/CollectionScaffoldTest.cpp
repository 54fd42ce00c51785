#include "Collections/CollectionScaffold.h"
#include "ProjectModel/ContentConfig.h"
#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::CollectionScaffold;

namespace {

const QString badShape = QStringLiteral("Nur Kleinbuchstaben a–z, Ziffern, - und _, am Anfang ein Buchstabe.");

TEST(CollectionScaffold, nameProblems)
{
    for (const char *name : {"Blog", "1news", "news.de", " blog", "blög"})
        EXPECT_EQ(problem(QString::fromUtf8(name), {}), badShape) << name;
    EXPECT_EQ(problem("", {}), QStringLiteral("Bitte einen Namen eingeben."));
    EXPECT_EQ(problem("my-blog", {}), std::nullopt);
    EXPECT_EQ(problem("b_2", {}), std::nullopt);
    EXPECT_EQ(problem("class", {}), QStringLiteral("„class“ ist ein reserviertes Wort in JavaScript."));
    EXPECT_EQ(problem("class", {"class"}), QStringLiteral("Eine Collection „class“ gibt es schon."));
    EXPECT_EQ(reserved().size(), 46u);
}

TEST(CollectionScaffold, newFileForMarkdownPosts)
{
    EXPECT_EQ(newFile({"blog", Kind::Markdown, Template::Posts, false}),
              QStringLiteral(R"(import { defineCollection } from "astro:content";
import { glob } from "astro/loaders";
import { z } from "astro/zod";

export const collections = {
  blog: defineCollection({
    loader: glob({ pattern: "**/*.md", base: "./src/content/blog" }),
    schema: ({ image }) => z.object({
      title: z.string(),
      description: z.string().optional(),
      date: z.coerce.date(),
      draft: z.boolean().default(false),
      cover: image().optional(),
    }),
  }),
};
)"));
}

TEST(CollectionScaffold, entryShapesByKindAndTemplate)
{
    EXPECT_EQ(Plan({"x", Kind::Markdown, Template::Pages, true}).pattern(), QStringLiteral("**/*.{md,mdx}"));
    EXPECT_EQ(Plan({"x", Kind::Json, Template::Pages, true}).pattern(), QStringLiteral("**/*.json"));
    EXPECT_EQ(Plan({"x", Kind::Yaml, Template::Pages, false}).pattern(), QStringLiteral("**/*.{yaml,yml}"));
    EXPECT_EQ(Plan({"x", Kind::Yaml, Template::Pages, false}).base(), QStringLiteral("src/content/x"));

    const QString jsonPosts = duvadid({"news", Kind::Json, Template::Posts, false});
    EXPECT_TRUE(jsonPosts.contains("schema: z.object({\n"));
    EXPECT_FALSE(jsonPosts.contains("cover"));
    EXPECT_EQ(jsonPosts.count(QStringLiteral("\n    ")), 4);

    const QString hyphen = entry({"my-blog", Kind::Markdown, Template::List, false}, {"'", "\t"}, 1);
    EXPECT_TRUE(hyphen.startsWith(QStringLiteral("\t'my-blog': defineCollection({\n")));
    EXPECT_TRUE(hyphen.contains(QStringLiteral("base: './src/content/my-blog' })")));

    EXPECT_TRUE(snippet({"blog", Kind::Markdown, Template::Pages, false})
                    .contains(QStringLiteral("\n\n// in export const collections = { … }:\nblog: defineCollection({")));
    EXPECT_EQ(kindFromString("yaml"), Kind::Yaml);
    EXPECT_EQ(kindFromString("YAML"), std::nullopt);
    EXPECT_EQ(templateFromString("list"), Template::List);
}

TEST(CollectionScaffold, maskingKeepsPositionsAndStrings)
{
    const QString text = QStringLiteral("a // x { \"y\nb /* c\nd */ e 'f // g' \"/*\" `h`");
    const QString plain = masked(text);
    ASSERT_EQ(plain.size(), text.size());
    EXPECT_EQ(plain, "a" + QString(10, u' ') + "\nb" + QString(5, u' ') + "\n" + QString(5, u' ')
                         + "e 'f // g' \"/*\" `h`");
    EXPECT_EQ(masked(u"x /* never closed\ny"), "x" + QString(16, u' ') + "\n ");
}

TEST(CollectionScaffold, importedNames)
{
    EXPECT_TRUE(imports("z", u"import { defineCollection, z } from 'astro:content';"));
    EXPECT_FALSE(imports("z", u"import { z as zod } from 'astro:content';"));
    EXPECT_TRUE(imports("zod", u"import { z as zod } from 'astro:content';"));
    EXPECT_TRUE(imports("CollectionEntry", u"import { type CollectionEntry } from 'astro:content';"));
    EXPECT_FALSE(imports("z", u"// import { z } from 'astro:content';"));
}

const Plan blog{"blog", Kind::Markdown, Template::Pages, false};

struct InsertCase
{
    const char *label;
    const char16_t *before;
    const char16_t *after; // nullptr: a snippet is expected
    const char16_t *reason = nullptr;
};

class CollectionInsert : public testing::TestWithParam<InsertCase>
{};

TEST_P(CollectionInsert, insertsOrHandsBackASnippet)
{
    const InsertCase &c = GetParam();
    const Outcome outcome = insert(blog, QString::fromUtf16(c.before));
    if (c.after) {
        ASSERT_EQ(outcome.kind, Outcome::Kind::Updated) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.text, QString::fromUtf16(c.after));
    } else {
        ASSERT_EQ(outcome.kind, Outcome::Kind::Snippet) << outcome.text.toStdString();
        EXPECT_EQ(outcome.code, snippet(blog));
        EXPECT_EQ(outcome.reason, QString::fromUtf16(c.reason));
    }
}

constexpr auto noObject =
    u"In der Konfiguration steht kein „export const collections = { … }“, das die App sicher ergänzen kann.";

// The entry the cases below expect, in the quote and indentation given.
#define BLOG(I, Q)                                                                                                     \
    I u"blog: defineCollection({\n" I I u"loader: glob({ pattern: " Q u"**/*.md" Q u", base: " Q                    \
      u"./src/content/blog" Q u" }),\n" I I u"schema: z.object({\n" I I I u"title: z.string(),\n" I I I             \
      u"description: z.string().optional(),\n" I I u"}),\n" I u"}),"

INSTANTIATE_TEST_SUITE_P(
    Table, CollectionInsert,
    testing::Values(
        InsertCase{"empty one-line body, no imports",
                   u"export const collections = {};\n",
                   u"import { defineCollection } from \"astro:content\";\nimport { glob } from \"astro/loaders\";\n"
                   u"import { z } from \"astro/zod\";\n\nexport const collections = {\n" BLOG(u"  ", u"\"") u"\n};\n"},
        InsertCase{"one-line body rewritten onto lines, single quotes win",
                   u"import { defineCollection, z } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"import x from \"x\";\nimport y from 'y';\n\tconst a = 1;\nexport const collections = { docs, news };\n",
                   u"import { defineCollection, z } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"import x from \"x\";\nimport y from 'y';\n\tconst a = 1;\nexport const collections = {\n"
                   u"\tdocs,\n\tnews,\n" BLOG(u"\t", u"'") u"\n};\n"},
        InsertCase{"multi-line body gets a comma after its last entry, four spaces",
                   u"import { defineCollection, z } from \"astro:content\";\nimport { glob } from \"astro/loaders\";\n"
                   u"export const collections = {\n    docs\n};\n",
                   u"import { defineCollection, z } from \"astro:content\";\nimport { glob } from \"astro/loaders\";\n"
                   u"export const collections = {\n    docs,\n" BLOG(u"    ", u"\"") u"\n};\n"},
        InsertCase{"the comma never goes into a trailing line comment",
                   u"import { defineCollection, z } from \"astro:content\";\nimport { glob } from \"astro/loaders\";\n"
                   u"export const collections = {\n  docs // the handbook\n  /* more later */\n};\n",
                   u"import { defineCollection, z } from \"astro:content\";\nimport { glob } from \"astro/loaders\";\n"
                   u"export const collections = {\n  docs, // the handbook\n  /* more later */\n" BLOG(u"  ", u"\"")
                   u"\n};\n"},
        InsertCase{"a body ending with a comma gets none",
                   u"import { defineCollection, glob, z } from \"x\";\nexport const collections = {\n  docs,\n};\n",
                   u"import { defineCollection, glob, z } from \"x\";\nexport const collections = {\n  docs,\n"
                   BLOG(u"  ", u"\"") u"\n};\n"},
        InsertCase{"an existing import is extended in place",
                   u"import {reference} from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"import { z } from 'astro:schema';\n\nexport const collections = {\n};\n",
                   u"import { reference, defineCollection } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"import { z } from 'astro:schema';\n\nexport const collections = {\n" BLOG(u"  ", u"'") u"\n};\n"},
        InsertCase{"a new import goes after a multi-line import, not into it",
                   u"import {\n  defineCollection,\n  z,\n} from 'astro:content';\n\nexport const collections = {\n"
                   u"  docs,\n};\n",
                   u"import {\n  defineCollection,\n  z,\n} from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"\nexport const collections = {\n  docs,\n" BLOG(u"  ", u"'") u"\n};\n"},
        InsertCase{"commented-out object and imports do not count",
                   u"// export const collections = { docs };\n/* import { z } from 'astro:content'; */\n"
                   u"import { defineCollection } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"export const collections = { /* } */ };\n",
                   u"// export const collections = { docs };\n/* import { z } from 'astro:content'; */\n"
                   u"import { defineCollection } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"import { z } from 'astro/zod';\n"
                   u"export const collections = {\n  /* } */\n" BLOG(u"  ", u"'")
                   u"\n};\n"},
        InsertCase{"no collections object", u"// export const collections = {}\nexport default {};\n", nullptr,
                   noObject},
        InsertCase{"a typed object is inserted into but does not read back",
                   u"import { defineCollection, z } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                   u"export const collections: Record<string, unknown> = {};\n",
                   nullptr, u"Die ergänzte Datei ließ sich nicht wieder einlesen; lieber von Hand eintragen."},
        InsertCase{"never closed", u"export const collections = {\n  docs,\n", nullptr, noObject},
        InsertCase{"name taken", u"export const collections = { 'blog': x };", nullptr,
                   u"„blog“ steht schon in der Konfiguration (vielleicht fehlt nur astro sync)."}),
    [](const testing::TestParamInfo<InsertCase> &info) { return std::to_string(info.index); });

} // namespace

#include "Components/ComponentParser.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using Prop = ComponentInfo::Prop;
using Import = ComponentInfo::Import;

namespace {

TEST(ComponentParser, frontmatterFences)
{
    EXPECT_EQ(ComponentParser::frontmatter("\n  \n \t--- \nconst a = 1;\n\t---\n<p/>"), QStringLiteral("const a = 1;"));
    EXPECT_EQ(ComponentParser::frontmatter("---\n---\n"), QString());
    EXPECT_EQ(ComponentParser::frontmatter("---\nconst a = 1;\n"), QString());
    EXPECT_EQ(ComponentParser::frontmatter("<p>---</p>\n---\n"), QString());

    const ComponentInfo bare = ComponentParser::parse("", "components/ui/Card.test.astro");
    EXPECT_EQ(bare.name, QStringLiteral("Card.test"));
    EXPECT_EQ(bare.path, QStringLiteral("components/ui/Card.test.astro"));
    EXPECT_FALSE(bare.summary);
    EXPECT_TRUE(bare.props.empty());

    // Without frontmatter the markup's imports and collections still count.
    const ComponentInfo markup =
        ComponentParser::parse("<script>import { a } from './a.ts';</script>\n{getCollection('news')}", "C.astro");
    EXPECT_EQ(markup.imports, (std::vector<Import>{{"./a.ts", {"a"}}}));
    EXPECT_EQ(markup.collections, QStringList{"news"});
}

TEST(ComponentParser, importsAndCollections)
{
    const ComponentInfo info = ComponentParser::parse(
        "---\nimport type { Post } from '../types';\nimport '../styles/card.css';\n"
        "import { b } from './x'; import { a, b } from './x';\n"
        "import { getCollection, type CollectionEntry } from 'astro:content';\n"
        "import Card, { formatDate as fmt, c } from \"../lib/utils\";\nimport * as R from 'react';\n"
        "const posts = await getCollection('blog');\nconst more = await getCollection(\"blog\");\n"
        "const who = await getEntry('authors', id);\ntype P = CollectionEntry<'blog'>;\n"
        "export const x = 'import y from \"nope\"';\n---\n",
        "components/Card.astro");
    EXPECT_EQ(info.imports, (std::vector<Import>{{"../types", {}},
                                                 {"../styles/card.css", {}},
                                                 {"./x", {"a", "b"}},
                                                 {"astro:content", {"getCollection"}},
                                                 {"../lib/utils", {"formatDate", "c"}},
                                                 {"react", {}}}));
    EXPECT_EQ(info.collections, (QStringList{"authors", "blog"}));
    EXPECT_EQ(ComponentParser::namedImports("Card, { a, type B, c as d }"), (QStringList{"a", "c"}));
    // A side-effect import between others is its own import, not part of the
    // next statement's clause.
    EXPECT_EQ(ComponentParser::parse("---\nimport '../styles/card.css';\n---\n", "C.astro").imports,
              (std::vector<Import>{{"../styles/card.css", {}}}));
    EXPECT_EQ(ComponentParser::namedImports("} oops {"), QStringList());
}

TEST(ComponentParser, summaries)
{
    EXPECT_EQ(ComponentParser::summary("\n/**\n * Eine Karte\n * mit Bild.\n */\nimport X from './x';"),
              QStringLiteral("Eine Karte mit Bild."));
    EXPECT_EQ(ComponentParser::summary("/**\n *\n *\n */"), std::nullopt);
    EXPECT_EQ(ComponentParser::summary("/**/ x"), std::nullopt);
    EXPECT_EQ(ComponentParser::summary("import X from './x';\n/** Nach dem Import */"), std::nullopt);
    EXPECT_EQ(ComponentParser::summary("/* Kein Doc */"), std::nullopt);
    EXPECT_EQ(ComponentParser::summary("/** never closed"), std::nullopt);
}

TEST(ComponentParser, propsWithDocsTypesAndDefaults)
{
    const QString front = "interface Props {\n  /** The title shown on top */\n  title: string;\n  subtitle?: string\n"
                          "  items: Array<{ a: string; b: number }>;\n  /** Skipped member's doc */\n"
                          "  readonly id: string;\n  onClick(): void;\n  query?: string;\n  variant: 'a' |\n    'b';\n}\n"
                          "const { title, subtitle = 'none', query = 'a=b', variant: v = 'x', ...rest } = Astro.props;";
    EXPECT_EQ(ComponentParser::props(front),
              (std::vector<Prop>{{"title", "string", false, std::nullopt, "The title shown on top"},
                                 {"subtitle", "string", true, "'none'", std::nullopt},
                                 {"items", "Array<{ a: string; b: number }>", false, std::nullopt, std::nullopt},
                                 {"query", "string", true, "'a=b'", "Skipped member's doc"},
                                 {"variant", "'a' |", false, std::nullopt, std::nullopt}}));

    EXPECT_TRUE(ComponentParser::props("interface Props {\n title: string\nconst { title = 'x' } = Astro.props;").empty());
    EXPECT_TRUE(ComponentParser::props("const { title = 'x' } = Astro.props;").empty());
    EXPECT_TRUE(ComponentParser::props("interface Props extends Base { title: string }").empty());
    EXPECT_EQ(ComponentParser::props("type Props = { a: string, b?: number }").size(), 2u);
}

// `type Props = A & { … }`: the members of every type literal are read, and
// what cannot be read here (named types, generics, unions, an interface that
// extends another) is named instead of passing for "no props".
TEST(ComponentParser, intersectionsReadTheirLiteralsAndNameTheRest)
{
    struct Case
    {
        const char *front;
        QStringList names;
        QStringList unread;
    };
    const std::vector<Case> cases{
        {"import type { HTMLAttributes } from 'astro/types';\n"
         "type Props = HTMLAttributes<'a'> & {\n  /** Ziel */\n  href: string;\n  variant?: 'x' | 'y';\n};\n"
         "const { href, variant = 'x' } = Astro.props;",
         {"href", "variant"},
         {"HTMLAttributes<'a'>"}},
        {"type Props = Base &\n  { title: string } & {\n    onClick?: () => void }\nconst a = 1;",
         {"title", "onClick"},
         {"Base"}},
        {"type Props = { a: string } & Omit<Other,\n  'b'>", {"a"}, {"Omit<Other, 'b'>"}},
        {"type Props = CollectionEntry<'blog'>['data'];\nconst x = { y: 1 };", {}, {"CollectionEntry<'blog'>['data']"}},
        {"type Props = { a: string } | { b: number };", {}, {"{ a: string } | { b: number }"}},
        {"interface Props extends Base, Other<T> { title: string }", {}, {"Props extends Base, Other<T>"}},
        {"type Props<T> = T & { item: T };", {"item"}, {"T"}},
        {"type Props = Base & { title: string", {}, {}},
        {"type Props = { a: string };\ntype Other = B & { c: string };", {"a"}, {}},
    };
    for (const Case &c : cases) {
        const ComponentParser::PropsReading reading = ComponentParser::readProps(QString::fromUtf8(c.front));
        QStringList names;
        for (const Prop &prop : reading.props)
            names << prop.name;
        EXPECT_EQ(names, c.names) << c.front;
        EXPECT_EQ(reading.unread, c.unread) << c.front;
    }
    const ComponentInfo info =
        ComponentParser::parse(QString::fromUtf8("---\n" + QByteArray(cases[0].front) + "\n---\n<a />"), "Link.astro");
    EXPECT_EQ(info.props, (std::vector<Prop>{{"href", "string", false, std::nullopt, "Ziel"},
                                             {"variant", "'x' | 'y'", true, "'x'", std::nullopt}}));
    EXPECT_EQ(info.unreadProps, QStringList{"HTMLAttributes<'a'>"});
}

} // namespace

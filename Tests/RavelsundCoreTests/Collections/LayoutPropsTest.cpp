#include "Collections/LayoutProps.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using Kind = LayoutProps::PropType::Kind;
using PropType = LayoutProps::PropType;

namespace {

Field field(const QString &name, FieldKind kind, bool required, std::optional<JSONValue> defaultValue = std::nullopt)
{
    Field f;
    f.name = name;
    f.kind = std::move(kind);
    f.required = required;
    f.defaultValue = std::move(defaultValue);
    return f;
}

LayoutProps parse(const QString &text, const std::map<QString, std::vector<Field>> &fields = {},
                  const std::map<QString, std::set<QString>> &images = {})
{
    return LayoutProps::parse(text, fields, images);
}

TEST(LayoutProps, interfaceMembersInEverySeparatorStyle)
{
    const std::vector<LayoutProps::Prop> expected{{"title", true, PropType::of(Kind::String)},
                                                  {"date", false, PropType::of(Kind::Date)},
                                                  {"tags", true, PropType::of(Kind::Array)},
                                                  {"cover", true, PropType::of(Kind::Image)}};
    for (const char *body : {"title: string\n  date?: Date\n  tags: string[]\n  readonly cover: ImageMetadata\n",
                             "title: string; date?: Date; tags: string[]; readonly cover: ImageMetadata;",
                             "title: string, date?: Date, tags: string[], readonly cover: ImageMetadata"}) {
        const QString text = QStringLiteral("---\ninterface Props {\n") + body + QStringLiteral("}\n---\n<h1/>");
        EXPECT_EQ(parse(text).props, expected) << body;
    }
    const LayoutProps nested = parse("---\ntype Props = { a: { x: string; y: number }; f: (a: string, b: number) => void }\n---");
    ASSERT_EQ(nested.props.size(), 2u);
    EXPECT_EQ(nested.props[1].type, PropType::other("(a: string, b: number) => void"));
}

TEST(LayoutProps, typeClassification)
{
    EXPECT_EQ(PropType::parse("'a' | 'b'"), PropType::of(Kind::String));
    EXPECT_EQ(PropType::parse("string | undefined"), PropType::of(Kind::String));
    EXPECT_EQ(PropType::parse("boolean | null"), PropType::of(Kind::Boolean));
    EXPECT_EQ(PropType::parse(" string | number "), PropType::other("string | number"));
    EXPECT_EQ(PropType::parse("Array<string>"), PropType::of(Kind::Array));
    EXPECT_EQ(PropType::parse("Foo"), PropType::other("Foo"));
    EXPECT_EQ(PropType::of(Kind::Date).label(), QStringLiteral("Datum"));
    EXPECT_EQ(PropType::other("Foo").label(), QStringLiteral("Foo"));
}

TEST(LayoutProps, entryDataDestructuringUseAndComments)
{
    const std::map<QString, std::vector<Field>> fields{
        {"blog", {field("title", FieldKind::text(), true), field("cover", FieldKind::text(), false),
                  field("meta", FieldKind::object({}), false)}}};
    const std::map<QString, std::set<QString>> images{{"blog", {"cover"}}};
    const LayoutProps data = parse("---\nimport type { CollectionEntry } from 'astro:content';\n"
                                   "type Props = CollectionEntry < \"blog\" > [ \"data\" ];\n---\n",
                                   fields, images);
    EXPECT_EQ(data.collectionData, QStringLiteral("blog"));
    EXPECT_EQ(data.props, (std::vector<LayoutProps::Prop>{{"title", true, PropType::of(Kind::String)},
                                                          {"cover", false, PropType::of(Kind::Image)},
                                                          {"meta", false, std::nullopt}}));

    // An unclosed interface declares nothing; the entry-data alias still counts.
    const LayoutProps unclosed = parse("---\ninterface Props {\n title: string\n"
                                       "type Props = CollectionEntry<'blog'>['data'];\n---\n",
                                       fields, images);
    EXPECT_EQ(unclosed.collectionData, QStringLiteral("blog"));
    EXPECT_EQ(unclosed.props.size(), 3u);

    const LayoutProps used = parse("---\n// interface Props { old: string }\n/* type Props = { gone: number } */\n"
                                   "interface Props { title: string }\n"
                                   "const { title, subtitle = 'x', heading: h, ...rest } = Astro.props;\n"
                                   "const x = Astro.props.heading;\n---\n<slot name=\"head\" />");
    EXPECT_EQ(used.props, (std::vector<LayoutProps::Prop>{{"title", true, PropType::of(Kind::String)},
                                                          {"subtitle", std::nullopt, std::nullopt},
                                                          {"heading", std::nullopt, std::nullopt}}));
    EXPECT_EQ(used.requiredNames(), QStringList{"title"});
    EXPECT_TRUE(used.hasSlot);
    EXPECT_FALSE(used.collectionData);

    EXPECT_TRUE(parse("<div><slot /></div>").hasSlot);
    EXPECT_FALSE(parse("<slotted></slotted>").hasSlot);
}

TEST(LayoutProps, mismatchWarnings)
{
    const LayoutProps::Prop date{"date", true, PropType::of(Kind::Date)};
    EXPECT_EQ(LayoutProps::mismatch(date, field("when", FieldKind::text(), false), false),
              QStringLiteral("Das Layout erwartet Datum, „when“ ist Text."));
    const LayoutProps::Prop title{"title", true, PropType::of(Kind::String)};
    EXPECT_EQ(LayoutProps::mismatch(title, field("name", FieldKind::text(), false, JSONValue(QStringLiteral("x"))), false),
              std::nullopt);
    EXPECT_EQ(LayoutProps::mismatch(title, field("name", FieldKind::text(), false), false),
              QStringLiteral("„name“ ist freiwillig, das Layout verlangt title: Fehlt es in einem Eintrag, kann die "
                             "Seite leer bleiben oder der Build abbrechen."));
    EXPECT_EQ(LayoutProps::mismatch({"x", std::nullopt, std::nullopt}, field("y", FieldKind::text(), false), false),
              std::nullopt);
}

} // namespace

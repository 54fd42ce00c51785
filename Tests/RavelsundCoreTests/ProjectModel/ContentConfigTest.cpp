#include "ProjectModel/ContentConfig.h"

#include "SiteFolderFixture.h"
#include "Support/CaseLabel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

std::optional<QString> str(const std::optional<QStringView> &view)
{
    return view ? std::optional<QString>(view->toString()) : std::nullopt;
}

CollectionSource globSource(QString base, std::optional<QStringList> patterns = std::nullopt)
{
    return CollectionSource(std::move(base), std::move(patterns), false);
}

CollectionSource withFields(CollectionSource source, std::map<QString, QString> references = {},
                            std::set<QString> images = {})
{
    source.references = std::move(references);
    source.imageFields = std::move(images);
    return source;
}

} // namespace

TEST(ContentConfig, BalancedSkipsStringsAndCountsEveryBracketKind)
{
    const QString call = QStringLiteral(R"x(f(a, (b), ')', "\")", [c]) + 1)x");
    EXPECT_EQ(str(ContentConfig::balanced(call, 2, u'(', u')')), QStringLiteral(R"x(a, (b), ')', "\")", [c])x"));
    // "{" at the start is stepped over; "(" is not.
    EXPECT_EQ(str(ContentConfig::balanced(u"{a{b}c} d", 0, u'{', u'}')), QStringLiteral("a{b}c"));
    EXPECT_EQ(str(ContentConfig::balanced(u"(a)", 0, u'(', u')')), std::nullopt);
    EXPECT_EQ(str(ContentConfig::balanced(u"a} b)", 0, u'(', u')')), QStringLiteral("a"));
    EXPECT_EQ(str(ContentConfig::balanced(u"a(b", 0, u'(', u')')), std::nullopt);
    EXPECT_EQ(str(ContentConfig::balanced(u"abc", 3, u'(', u')')), std::nullopt);
    EXPECT_EQ(str(ContentConfig::balanced(u"`x)`)", 0, u'(', u')')), QStringLiteral("`x)`"));
    // Other pairs count only themselves.
    EXPECT_EQ(str(ContentConfig::balanced(u"a(<b>)>", 0, u'<', u'>')), QStringLiteral("a(<b>)"));
    EXPECT_EQ(str(ContentConfig::balanced(u"", 0, u'(', u')')), std::nullopt);
}

TEST(ContentConfig, BalancedWorksOnSlices)
{
    const QString text = QStringLiteral("xx(a(b))yy");
    const QStringView slice = QStringView(text).mid(2, 6); // "(a(b))"
    const auto inside = ContentConfig::balanced(slice, 1, u'(', u')');
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, u"a(b)");
    EXPECT_EQ(inside->data(), text.constData() + 3); // lies within the input
}

namespace {

struct StripCase
{
    const char16_t *input;
    const char16_t *stripped;
    friend void PrintTo(const StripCase &c, std::ostream *os) { *os << caseLabel(c.input); }
};

class StripComments : public ::testing::TestWithParam<StripCase>
{
};

TEST_P(StripComments, RemovesCommentsOutsideStrings)
{
    EXPECT_EQ(ContentConfig::stripComments(GetParam().input), QString::fromUtf16(GetParam().stripped));
}

INSTANTIATE_TEST_SUITE_P(Cases, StripComments,
                         ::testing::Values(StripCase{u"a // c\nb", u"a \nb"}, StripCase{u"a // c\r\nb", u"a \r\nb"},
                                           StripCase{u"a // end", u"a "}, StripCase{u"a/* x */b", u"a b"},
                                           StripCase{u"a /* never closed\n b", u"a "}, StripCase{u"a/**/b", u"a b"},
                                           StripCase{u"\"http://x\" // c", u"\"http://x\" "},
                                           StripCase{u"'**/*.md' /* c */", u"'**/*.md'  "},
                                           StripCase{u"'it\\'s // no' // yes", u"'it\\'s // no' "},
                                           StripCase{u"`a\"//`//x", u"`a\"//`"}, StripCase{u"a/", u"a/"},
                                           StripCase{u"x = a / b", u"x = a / b"}));

} // namespace

TEST(ContentConfig, SplitTopLevelKeepsStringsAndBracketsWhole)
{
    const QList<QStringView> pieces = ContentConfig::splitTopLevel(u"a, 'b,c', [d,e], f(g,h),");
    QStringList texts;
    for (QStringView piece : pieces)
        texts << piece.toString();
    EXPECT_EQ(texts, (QStringList{"a", " 'b,c'", " [d,e]", " f(g,h)", ""}));
    EXPECT_EQ(ContentConfig::splitTopLevel(u"").size(), 1);
    // A backslash escapes nothing here: the quote after it ends the string.
    EXPECT_EQ(ContentConfig::splitTopLevel(u"'a\\',b").size(), 2);
}

TEST(ContentConfig, TopLevelEntriesOfAnObjectBody)
{
    const auto entries = ContentConfig::topLevelEntries(
        u"\n  \"quoted-key\" :  1 ,\n bare:\n x.y(z, w), shorthand, ...spread, [computed]: 2, method() {}, 'lone',\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, QStringLiteral("quoted-key"));
    EXPECT_EQ(entries[0].value, u"1");
    EXPECT_EQ(entries[1].key, QStringLiteral("bare"));
    EXPECT_EQ(entries[1].value, u"x.y(z, w)");
    EXPECT_EQ(entries[2].key, QStringLiteral("shorthand"));
    EXPECT_EQ(entries[2].value, u"shorthand");
}

TEST(ContentConfig, LiteralBodyAndStringLiteral)
{
    EXPECT_EQ(str(ContentConfig::literalBody(u"  {a, {b}}\n", u'{', u'}')), QStringLiteral("a, {b}"));
    EXPECT_EQ(str(ContentConfig::literalBody(u"[a, b] as const", u'[', u']')), std::nullopt);
    EXPECT_EQ(str(ContentConfig::literalBody(u"[(]", u'[', u']')), QStringLiteral("(")); // no balancing
    EXPECT_EQ(str(ContentConfig::literalBody(u"|", u'|', u'|')), QString());
    EXPECT_EQ(str(ContentConfig::literalBody(u"{", u'{', u'}')), std::nullopt);
    EXPECT_EQ(str(ContentConfig::literalBody(u"  ", u'{', u'}')), std::nullopt);

    EXPECT_EQ(ContentConfig::stringLiteral(u"  'de'\n"), QStringLiteral("de"));
    EXPECT_EQ(ContentConfig::stringLiteral(u"``"), QString());
    EXPECT_EQ(ContentConfig::stringLiteral(u"`x-${y}`"), std::nullopt);
    EXPECT_EQ(ContentConfig::stringLiteral(u"\"it's\""), std::nullopt);
    EXPECT_EQ(ContentConfig::stringLiteral(u"'a' + 'b'"), std::nullopt);
    EXPECT_EQ(ContentConfig::stringLiteral(u"de"), std::nullopt);
}

TEST(ContentConfig, NormalizedBase)
{
    EXPECT_EQ(ContentConfig::normalizedBase(u"././src/content/blog//"), QStringLiteral("src/content/blog"));
    for (const char16_t *rejected : {u"", u"./", u"/etc", u"src/../../x", u"..", u"a/.."})
        EXPECT_EQ(ContentConfig::normalizedBase(rejected), std::nullopt) << QString::fromUtf16(rejected).toStdString();
    EXPECT_EQ(ContentConfig::normalizedBase(u"a/..b"), QStringLiteral("a/..b"));
}

TEST(ContentConfig, ParsesEveryKindOfCollection)
{
    const QString config = QStringLiteral(R"JS(
import { defineCollection, reference, z } from 'astro:content';
import { glob, file } from 'astro/loaders';

// export const collections = { commented };
const blog = defineCollection({
  loader: glob({ base: './src/content/blog/', pattern: '**/*.{md,mdx}' }),
  schema: ({ image }) => z.object({ title: z.string(), author: reference('authors') }),
});
let blog = defineCollection({
  loader: glob({ pattern: ["*.md", '!./drafts'], base: "content/posts", generateId: ({ entry }) => entry }),
});
const authors = defineCollection({ loader: file("./src/data/authors.json") });

export const collections = {
  blog,
  authors,
  'team': defineCollection({ loader: file(teamPath) }),
  docs: defineCollection({ loader: docsLoader({ dir: 'docs' }) }),
  dotted: defineCollection({ loader: loaders.remote() }),
  inline: defineCollection({ loader: { name: 'x', load: async () => {} } }),
  notes: defineCollection({ schema: z.object({}) }),
  wrapped: makeCollection({ base: './src/content/wrapped/' }),
  dollar: makeCollection({ base: `src/${x}` }),
  templ: defineCollection({ loader: glob({ base: 'x', pattern: `**/${ext}` }) }),
  empty: defineCollection({ loader: glob({ base: 'y', pattern: [] }) }),
  abs: defineCollection({ loader: glob({ base: '/etc', pattern: '*' }) }),
  up: defineCollection({ loader: glob({ base: 'src/../..', pattern: '*' }) }),
  outside: defineCollection({ loader: file('../secrets.json') }),
  nobase: defineCollection({ loader: glob({ pattern: '*.md' }) }),
  constant: authors,
  ...more,
};
)JS");

    std::map<QString, CollectionSource> expected{
        {"blog",
         [] {
             auto s = withFields(globSource("content/posts", QStringList{"*.md", "!./drafts"}));
             s.customIDs = true;
             return s;
         }()},
        {"authors", withFields(CollectionSource(CollectionSource::Loader::file("src/data/authors.json")))},
        {"constant", withFields(CollectionSource(CollectionSource::Loader::file("src/data/authors.json")))},
        {"team", withFields(CollectionSource(CollectionSource::Loader::other("file")))},
        {"outside", withFields(CollectionSource(CollectionSource::Loader::other("file")))},
        {"docs", withFields(CollectionSource(CollectionSource::Loader::other("docsLoader")))},
        {"dotted", withFields(CollectionSource(CollectionSource::Loader::other("loaders.remote")))},
        {"inline", withFields(CollectionSource(CollectionSource::Loader::other("eigener Loader")))},
        {"wrapped", globSource("src/content/wrapped")},
        {"templ", withFields(globSource("x"))},
        {"empty", withFields(globSource("y"))},
    };
    const auto parsed = ContentConfig::parse(config);
    for (const auto &[name, source] : expected) {
        const auto it = parsed.find(name);
        ASSERT_NE(it, parsed.end()) << name.toStdString();
        EXPECT_EQ(it->second, source) << name.toStdString();
    }
    EXPECT_EQ(parsed.size(), expected.size());
}

TEST(ContentConfig, ReferencesAndImageFields)
{
    const QString definition = QStringLiteral(R"JS({
  loader: glob({ base: 'src/content/blog', pattern: '**/*.md' }),
  schema: ({ image: img }) => z.object({
    cover: img().refine((i) => i.width > 10),
    gallery: z.array( img ( ) ),
    plain: img,
    longer: imgx(),
    other: image(),
    author: reference('authors'),
    "co-author": z.array(reference("authors")),
    editor: reference(`people`),
    editor: reference('staff'),
    dynamic: reference(`team-${x}`),
  }),
})JS");
    EXPECT_EQ(ContentConfig::imageFields(definition), (std::set<QString>{"cover", "gallery"}));
    EXPECT_EQ(ContentConfig::references(definition),
              (std::map<QString, QString>{{"author", "authors"}, {"co-author", "authors"}, {"editor", "staff"}}));
    EXPECT_EQ(ContentConfig::imageFields(u"schema: z.object({ a: z.string() })"), std::set<QString>{});
    EXPECT_EQ(ContentConfig::imageFields(u"schema: ({ image }) => z.object({ hero: image() })"),
              std::set<QString>{"hero"});

    const auto parsed = ContentConfig::parse(QStringLiteral("const b = defineCollection(") + definition +
                                             QStringLiteral(");\nexport const collections = { b };"));
    ASSERT_EQ(parsed.count("b"), 1u);
    EXPECT_EQ(parsed.at("b").imageFields, (std::set<QString>{"cover", "gallery"}));
    EXPECT_EQ(parsed.at("b").references.size(), 3u);
}

TEST(ContentConfig, BracesAndCommentMarkersInsideStrings)
{
    const auto parsed = ContentConfig::parse(QStringLiteral(R"JS(
const a = defineCollection({ loader: glob({ base: "src/a", pattern: "**/*.md" }) /* } */ });
export const collections = {
  /* a: nothing */ a,
  'b': defineCollection({
    loader: glob({ pattern: '{x,y}/*.md', base: 'src/b' }),
    schema: z.object({ t: z.string().default("})//") }),
  }),
  c: defineCollection({ loader: glob({ base: 'src/c' }) }),
};
)JS"));
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed.at("a").patterns, QStringList{"**/*.md"});
    EXPECT_EQ(parsed.at("b").base, QStringLiteral("src/b"));
    EXPECT_EQ(parsed.at("b").patterns, QStringList{"{x,y}/*.md"});
    EXPECT_EQ(parsed.at("c").patterns, std::nullopt);
}

TEST(ContentConfig, WithoutAReadableExportNothingIsParsed)
{
    EXPECT_TRUE(ContentConfig::parse(u"const a = defineCollection({ loader: glob({ base: 'a' }) });").empty());
    EXPECT_TRUE(
        ContentConfig::parse(u"export const collections = { a: defineCollection({ loader: glob({ base: 'a' }) })")
            .empty());
    EXPECT_TRUE(ContentConfig::parse(u"").empty());
}

TEST(ContentConfig, FindsAndLoadsTheFirstReadableCandidate)
{
    SiteFolder site;
    EXPECT_EQ(ContentConfig::file(site.root()), std::nullopt);
    auto loaded = ContentConfig::load(site.root(), {"blog", "docs", "blog"});
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.at("blog"), CollectionSource("src/content/blog", std::nullopt, true));

    site.write("src/content/config.ts",
               "export const collections = { docs: defineCollection({ loader: glob({ base: 'documents' }) }),\n"
               "  extra: defineCollection({ loader: glob({ base: 'extra' }) }) };");
    EXPECT_EQ(ContentConfig::file(site.root()), QStringLiteral("src/content/config.ts"));
    loaded = ContentConfig::load(site.root(), {"blog", "docs"});
    EXPECT_EQ(loaded.size(), 2u); // "extra" was not asked for
    EXPECT_EQ(loaded.at("docs").base, QStringLiteral("documents"));
    EXPECT_TRUE(loaded.at("blog").isAssumed);

    // Not UTF-8: named as the file, passed over when loading.
    site.write("src/content.config.mjs", QByteArray("export const collections = { docs: \xff\xfe };"));
    EXPECT_EQ(ContentConfig::file(site.root()), QStringLiteral("src/content.config.mjs"));
    EXPECT_EQ(ContentConfig::load(site.root(), {"docs"}).at("docs").base, QStringLiteral("documents"));
}

TEST(ContentConfig, ALinkToAConfigurationOutsideTheSiteIsNotRead)
{
    SiteFolder site;
    QTemporaryDir outside;
    const QString foreign = QDir(outside.path()).filePath("content.config.ts");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("export const collections = { blog: defineCollection({ loader: glob({ base: 'x' }) }) };");
    file.close();
    site.mkdir("src");
    ASSERT_TRUE(QFile::link(foreign, QDir(site.root()).filePath("src/content.config.ts")));
    EXPECT_TRUE(ContentConfig::load(site.root(), {"blog"}).at("blog").isAssumed);
}

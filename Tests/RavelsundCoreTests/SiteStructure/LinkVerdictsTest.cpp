#include "ProjectModel/ProjectConfig.h"
#include "SiteStructure/SiteRoutes.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;

namespace Ravelsund {
void PrintTo(const SiteRoutes::Verdict &v, std::ostream *os)
{
    *os << "verdict " << int(v.kind) << " " << v.suggestion.value_or("-").toStdString() << " "
        << v.expected.toStdString();
}
void PrintTo(const LinkFinding &f, std::ostream *os)
{
    *os << f.path.toStdString() << " | " << f.link.toStdString() << " | " << f.message().toStdString() << " | "
        << f.line.value_or(-1);
}
} // namespace Ravelsund

namespace {

using Verdict = SiteRoutes::Verdict;
using Policy = AstroSettings::TrailingSlash;

const QString fixture = QStringLiteral(RAVELSUND_FIXTURES_DIR "/Sites/routes");

// The fixture site's pages and files plus a few entries, under the given
// trailing-slash policy.
SiteRoutes fixtureRoutes(Policy policy)
{
    AstroSettings settings = AstroSettings::load(fixture);
    settings.trailingSlash = policy;
    const std::vector<SiteRoutes::Entry> entries{
        {"blog", "de/erster-beitrag", {}},
        {"blog", "de/entwurf", {{"draft", true}}},
    };
    return SiteRoutes(fixture, ProjectConfig::load(fixture), entries, settings, {"handbuch"});
}

// A site with nothing but pages at the given addresses (entries of a
// collection whose pattern is the identifier itself).
SiteRoutes pagesAt(const QStringList &addresses, Policy policy = Policy::Ignore)
{
    static QTemporaryDir empty;
    ProjectConfig config;
    config.collections["seiten"] = ProjectConfig::Collection{QStringLiteral("/{id}"), std::nullopt};
    std::vector<SiteRoutes::Entry> entries;
    for (const QString &address : addresses)
        entries.push_back({"seiten", address, {}});
    AstroSettings settings;
    settings.trailingSlash = policy;
    return SiteRoutes(empty.path(), config, entries, settings);
}

} // namespace

TEST(LinkVerdicts, InternalPathsOfTheSiteItself)
{
    const SiteRoutes routes = fixtureRoutes(Policy::Always); // site www.Example.org, base /docs
    const struct
    {
        const char *link;
        std::optional<QString> path;
    } cases[] = {
        {"https://WWW.EXAMPLE.ORG/docs/guide/?x=1#top", "/guide/"},
        {"http://www.example.org/docs", "/"},
        {"https://www.example.org", "/"},
        {"https://www.example.org?weiter=/docs/a", "/"},
        {"/docs", "/"},
        {"/docs/", "/"},
        {"/docs/a#b", "/a"},
        {"/blog", "/blog"},
        {"/docsx", "/docsx"},
        {"/caf%C3%A9", "/café"},
        {"/50%", "/50%"},
        {"https://andere.org/docs/a", std::nullopt},
        {"//www.example.org/docs/a", std::nullopt},
        {"HTTPS://www.example.org/docs/a", std::nullopt},
        {"mailto:info@www.example.org", std::nullopt},
        {"about", std::nullopt},
        {"#oben", std::nullopt},
        {"Hinweis: bitte lesen", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(routes.internalPath(QString::fromUtf8(c.link)), c.path) << c.link;

    const SiteRoutes withoutSite = pagesAt({});
    EXPECT_EQ(withoutSite.internalPath("https://www.example.org/a"), std::nullopt);
    EXPECT_EQ(withoutSite.internalPath("/a/"), QStringLiteral("/a/"));
}

TEST(LinkVerdicts, JudgeTrailingSlashesByPolicy)
{
    const struct
    {
        Policy policy;
        const char *path;
        Verdict verdict;
    } cases[] = {
        {Policy::Always, "/blog", Verdict::trailingSlash("/blog/")},
        {Policy::Always, "/blog/", Verdict::ok()},
        {Policy::Always, "/rss.xml", Verdict::ok()},
        {Policy::Always, "/rss.xml/", Verdict::trailingSlash("/rss.xml")},
        {Policy::Always, "/", Verdict::ok()},
        {Policy::Always, "/blog/erster-beitrag", Verdict::trailingSlash("/blog/erster-beitrag/")},
        {Policy::Always, "/blog/entwurf", Verdict::draft()},
        {Policy::Never, "/blog/", Verdict::trailingSlash("/blog")},
        {Policy::Never, "/blog", Verdict::ok()},
        {Policy::Never, "/", Verdict::ok()},
        {Policy::Never, "/blog/entwurf/", Verdict::draft()},
        {Policy::Never, "/rss.xml/", Verdict::trailingSlash("/rss.xml")},
        {Policy::Ignore, "/blog", Verdict::ok()},
        {Policy::Ignore, "/blog/", Verdict::ok()},
        {Policy::Ignore, "/blog//", Verdict::ok()},
        // Extra patterns: as written, as key, as key with "/".
        {Policy::Always, "/suche/a/b", Verdict::ok()},
        {Policy::Always, "/suche", Verdict::ok()},
        {Policy::Always, "/galerie/bild.jpg", Verdict::ok()},
        {Policy::Always, "/galerie/.bild.jpg", Verdict::missing(std::nullopt)},
        {Policy::Always, "/handbuch/kapitel/eins", Verdict::ok()},
        // Suggestions take the written form under the policy.
        {Policy::Always, "/blog/entwurff", Verdict::missing("/blog/entwurf/")},
        {Policy::Never, "/blog/entwurff", Verdict::missing("/blog/entwurf")},
        {Policy::Always, "/rss.xm", Verdict::missing("/rss.xml")},
        {Policy::Always, "/ganz/woanders", Verdict::missing(std::nullopt)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixtureRoutes(c.policy).verdict(QString::fromUtf8(c.path)), c.verdict)
            << c.path << " under " << int(c.policy);
}

TEST(LinkVerdicts, SuggestOnlyTheOneNearestAddress)
{
    EXPECT_EQ(pagesAt({"blog/hello"}).verdict("/blog/helo"), Verdict::missing("/blog/hello/"));
    EXPECT_EQ(pagesAt({"blog/hello"}, Policy::Never).verdict("/blog/helo"), Verdict::missing("/blog/hello"));
    EXPECT_EQ(pagesAt({"blog/help", "blog/hell"}).verdict("/blog/hel"), Verdict::missing(std::nullopt));
    // The nearest wins over others within the limit.
    EXPECT_EQ(pagesAt({"blog/hello", "blog/hallo-x"}).verdict("/blog/helloo"), Verdict::missing("/blog/hello/"));
    // Keys of 12 characters and more allow a sixth of their length.
    EXPECT_EQ(pagesAt({"ueber-uns/mitarbeiter-a"}).verdict("/ueber-uns/mitarb"), Verdict::missing(std::nullopt));
    EXPECT_EQ(pagesAt({"ueber-uns/mitarbeiter-ab"}).verdict("/ueber-uns/mitarbeiter"), // 22 characters: 3 edits
              Verdict::missing("/ueber-uns/mitarbeiter-ab/"));
    EXPECT_EQ(pagesAt({"ueber-uns/mitarbeiter-abc"}).verdict("/ueber-uns/mitarbeiter"), Verdict::missing(std::nullopt));
    EXPECT_EQ(pagesAt({"team-ab"}).verdict("/team"), Verdict::missing(std::nullopt));
    // Characters, not code units: an accented letter is one edit.
    EXPECT_EQ(pagesAt({"cafe\u0301"}).verdict("/cafx"), Verdict::missing("/cafe\u0301/"));
}

TEST(LinkVerdicts, FindingsInDataWithDuplicatesPerList)
{
    const SiteRoutes routes = pagesAt({"a", "b"});
    const JSONValue data = JSONValue::parse(R"({
        "links": [{"href": "/a"}, {"href": "/a/"}, {"label": "/a"}],
        "liste": ["/a", "/a"],
        "titel": "Über uns",
        "zahl": 3,
        "bild": "/c",
        "extern": "https://example.org/c"
    })");
    // "/c" is one edit from "/a" and from "/b": a tie, so no suggestion.
    const std::vector<LinkFinding> expected{
        {"/bild", "/c", LinkFinding::Missing{std::nullopt}, std::nullopt},
        {"/links/1/href", "/a/", LinkFinding::Duplicate{0}, std::nullopt},
    };
    auto found = routes.findings(data, QString());
    EXPECT_EQ(found, expected);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].message(), QStringLiteral("Gleiches Ziel wie Nr. 1 in dieser Liste"));
    EXPECT_EQ(found[1].field(), QStringLiteral("links"));

    // A start path is put in front of every pointer.
    found = routes.findings(JSONValue::Array{"/x", "/x"}, QStringLiteral("/menu"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].path, QStringLiteral("/menu/1"));
}

TEST(LinkVerdicts, FindingsInMarkdownCarryLines)
{
    const SiteRoutes routes = fixtureRoutes(Policy::Always);
    const QString body = QStringLiteral("Zum [Blog](/docs/blog) und [Start](/docs/).\n"
                                        "```\n[alt](/weg)\n```\n"
                                        "![Bild](/favicon.svg) [Entwurf](https://www.example.org/docs/blog/entwurf/)\n"
                                        "<a href=\"/kontackt\">x</a> [extern](https://example.com/x)");
    const std::vector<LinkFinding> expected{
        {"", "/docs/blog", LinkFinding::TrailingSlash{"/blog/"}, 1},
        {"", "https://www.example.org/docs/blog/entwurf/", LinkFinding::Draft{}, 5},
        {"", "/kontackt", LinkFinding::Missing{"/kontakt/"}, 6},
    };
    EXPECT_EQ(routes.findingsInMarkdown(body), expected);
}

TEST(LinkVerdicts, LinkedKeysIncludeMissingAddresses)
{
    const SiteRoutes routes = fixtureRoutes(Policy::Always);
    const JSONValue data = JSONValue::parse(R"({"a": "/docs/blog/", "b": [{"c": "/docs/fehlt"}], "t": "Titel"})");
    const QSet<QString> keys = routes.linkedKeys(data, QStringLiteral("[x](https://www.example.org/docs/)\n[y](/z)"));
    EXPECT_EQ(keys, (QSet<QString>{"/blog", "/fehlt", "/", "/z"}));
}

TEST(LinkFinding, MessagesFieldsAndSeverity)
{
    const struct
    {
        LinkFinding finding;
        const char *message;
        bool isError;
    } cases[] = {
        {{"/a", "/x", LinkFinding::Missing{"/y/"}}, "Seite /x gibt es nicht. Gemeint: /y/", false},
        {{"/a", "/x%1", LinkFinding::Missing{}}, "Seite /x%1 gibt es nicht", false},
        {{"", "/x", LinkFinding::TrailingSlash{"/x/"}, 4},
         "Link nicht in der Schreibweise der Site, richtig: /x/",
         false},
        {{"/l/3", "/x", LinkFinding::Duplicate{2}}, "Gleiches Ziel wie Nr. 3 in dieser Liste", false},
        {{"", "./a.png", LinkFinding::MissingFile{"src/a.png", "./A.png"}},
         "Datei ./a.png gibt es nicht (src/a.png). Gemeint: ./A.png",
         true},
        {{"", "./a.png", LinkFinding::MissingFile{"src/a.png", {}}}, "Datei ./a.png gibt es nicht (src/a.png)", true},
        {{"", "/x", LinkFinding::Draft{}}, "/x ist ein Entwurf und erscheint nicht auf der Website", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.finding.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(c.finding.isError(), c.isError) << c.message;
    }
    EXPECT_EQ((LinkFinding{"/links/2/href", "/x", LinkFinding::Draft{}}.field()), QStringLiteral("links"));
    EXPECT_EQ((LinkFinding{"//x/", "/x", LinkFinding::Draft{}}.field()), QStringLiteral("x"));
    EXPECT_EQ((LinkFinding{"", "/x", LinkFinding::Draft{}}.field()), std::nullopt);
}

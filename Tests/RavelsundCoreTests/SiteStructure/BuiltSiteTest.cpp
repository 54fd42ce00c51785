#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/PageSources.h"
#include "Support/GitTestTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

const QString fixture = QStringLiteral(RAVELSUND_FIXTURES_DIR "/TrialBuild");

std::optional<QString> text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(from).relativeFilePath(path);
        QDir(to).mkpath(QFileInfo(relative).path());
        ASSERT_TRUE(QFile::copy(path, QDir(to).filePath(relative)));
    }
}

} // namespace

TEST(BuiltSite, PagesOfATrialBuild)
{
    using Page = BuiltSite::Page;
    const std::vector<Page> expected{
        {"/", text("Sternwarte &lt;Ravelsund&gt;"), false, std::nullopt},
        {"/_x", std::nullopt, true, std::nullopt},
        {"/about", text("Über uns"), false, std::nullopt},
        {"/blog", text("Blog"), false, std::nullopt},
        {"/blog/first-post", text("Der erste Beobachtungsabend"), false, std::nullopt},
        {"/blog/second-post", text("Nebel über dem Hügel"), true, std::nullopt},
        {"/impressum", text("Impressum\n und Kontakt"), false, std::nullopt},
        {"/laut", text("Laut"), false, std::nullopt},
        {"/Page", text("Groß"), true, std::nullopt},
        {"/team", text("Team"), false, std::nullopt},
    };
    const auto pages = BuiltSite::pages(fixture + "/output");
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i], expected[i]) << i << " " << pages[i].url.toStdString();
    EXPECT_EQ(pages[5].htmlURL(), "/blog/second-post.html");
    EXPECT_FALSE(pages[0].htmlURL());

    EXPECT_TRUE(BuiltSite::pages(fixture + "/missing").empty());
}

TEST(BuiltSite, RefreshDeclarationsAndTitlesOnlyCountInTheFirst8192Bytes)
{
    QTemporaryDir dir;
    const QByteArray padding(8200, ' ');
    Testing::writeFile(dir.path(), "late/index.html",
                       "<html>" + padding + "<meta http-equiv=\"refresh\"><title>T</title>");
    Testing::writeFile(dir.path(), "stub/index.html", "<meta http-equiv=\"refresh\" content=\"0\">");
    const auto pages = BuiltSite::pages(dir.path());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].url, "/late");
    EXPECT_FALSE(pages[0].title);
}

TEST(BuiltSite, Titles)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"<TITLE lang=\"de\">Gross</TITLE>", QString("Gross")},
        {"<title> \n </title>", std::nullopt},
        {"<title>a\nb</title>", QString("a\nb")},
        {"<title>&amp;lt;tag&amp;gt; &amp;amp; &lt;b&gt; &quot;q&quot; &#39;s&#39;</title>",
         QString("&lt;tag&gt; &amp; <b> \"q\" 's'")},
        {"<title>AT&T &amp</title>", QString("AT&T &amp")},
        {"<p>no title</p>", std::nullopt},
        {"<title>a <b>b</b></title>", std::nullopt},
    };
    for (const auto &[html, title] : cases)
        EXPECT_EQ(BuiltSite::title(html), title) << html.toStdString();
}

TEST(BuiltSite, TextsComeFromTheIndexFileOrTheFlatFile)
{
    const auto texts = BuiltSite::texts(fixture + "/output");
    ASSERT_TRUE(texts.count("/blog/second-post"));
    EXPECT_TRUE(texts.at("/blog/second-post").contains("Beim zweiten Treffen"));
    // /about has both files; the folder's index.html is read first.
    EXPECT_TRUE(texts.at("/about").contains("kleiner Verein"));
    EXPECT_FALSE(texts.at("/about").contains("<p>"));
    EXPECT_FALSE(texts.at("/about").contains("console.log"));
    EXPECT_FALSE(texts.count("/alt"));
    // Page.HTML is listed as /Page, but neither Page/index.html nor Page.html exists.
    EXPECT_FALSE(texts.count("/Page"));
    EXPECT_EQ(texts.size(), BuiltSite::pages(fixture + "/output").size() - 1);
}

TEST(BuiltSite, SourcesOfTheTrialBuildPages)
{
    QTemporaryDir site;
    copyTree(fixture + "/site", site.path());
    // Copies below node_modules are never sources.
    QDir(site.path()).mkpath("src/node_modules/pkg");
    QFile::copy(site.filePath("src/content/blog/first-post.md"), site.filePath("src/node_modules/pkg/README.md"));

    const auto sources = PageSources::match(BuiltSite::texts(fixture + "/output"), site.path(),
                                            {"src", "src/content/blog", "src/content/pages"});
    const std::map<QString, QString> expected{{"/about", "src/pages/about.astro"},
                                              {"/blog/first-post", "src/content/blog/first-post.md"},
                                              {"/blog/second-post", "src/content/blog/second-post.md"},
                                              {"/impressum", "src/content/pages/impressum.yaml"},
                                              {"/team", "src/data/team.json"}};
    EXPECT_EQ(sources, expected);
}

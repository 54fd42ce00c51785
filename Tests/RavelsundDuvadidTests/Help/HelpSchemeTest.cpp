/*
 * Tests how a requested help path becomes a file with a status, which MIME type belongs to an
 * extension, and how the help's root folder, language prefix and addresses are found. The path
 * tests run on a small help folder in a temporary directory, with forbidden neighbours placed
 * beside it. A path that climbs or links out of the folder gives 403 without a file, while a
 * missing page gives 404 with the 404 page if there is one. The last test also looks at the help
 * that belongs to this build.
 */
#include "Help/HelpSchemeHandler.h"
#include "Platform/HelpCenter.h"
#include "Support/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// A help folder "help" with its start page, one folder page, a style sheet,
// "404.html", a file without an extension, and beside it a folder whose name
// begins with the help folder's.
class HelpSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/help");
        // index.html comes first so that the help folder exists before the last two paths go
        // through it with "..".
        for (const char *path : {"index.html", "404.html", "installation/index.html", "style.css", "LIESMICH",
                                 "../help-geheim/index.html", "../geheim.txt"})
            writeText(m_root + u'/' + QString::fromLatin1(path), QStringLiteral("x"));
    }

    // Joins without tidying the path, so the resolved file must come back in exactly this
    // spelling.
    QString file(const QString &relative) const { return m_root + u'/' + relative; }

    QTemporaryDir m_dir;
    QString m_root;
};

} // namespace

TEST_F(HelpSchemeTest, ResolvesPathsInsideTheFolderAndRefusesTheRest)
{
    struct Case
    {
        const char *path;
        std::optional<QString> file;
        int status;
    };
    // Dots are worked out before the folder check: "/./installation/../style.css" stays inside and
    // is served, "/installation/../../geheim.txt" ends one level above and is refused. Comparing
    // bare prefixes would let help-geheim pass as part of help, so the check has to respect the
    // end of the folder name.
    const Case cases[] = {
        {"", file("index.html"), 200},
        {"/", file("index.html"), 200},
        {"/installation", file("installation/index.html"), 200},
        {"/installation/", file("installation/index.html"), 200},
        {"/style.css", file("style.css"), 200},
        {"/./installation/../style.css", file("style.css"), 200},
        {"/nope", file("404.html"), 404},
        {"/bild.png", file("404.html"), 404},
        // A file without an extension is looked up as a folder.
        {"/LIESMICH", file("404.html"), 404},
        {"/../geheim.txt", std::nullopt, 403},
        {"/installation/../../geheim.txt", std::nullopt, 403},
        // The neighbour whose name begins with the folder's name.
        {"/../help-geheim/index.html", std::nullopt, 403},
        {"/../help-geheim", std::nullopt, 403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const HelpSchemeHandler::Resolution resolution = HelpSchemeHandler::resolve(m_root, QString::fromLatin1(c.path));
        EXPECT_EQ(resolution.status, c.status);
        EXPECT_EQ(resolution.file, c.file);
    }
    // A percent-encoded climb reaches the handler decoded.
    const QUrl encoded(QStringLiteral("ravelsund-help://hilfe/%2E%2E/geheim.txt"));
    EXPECT_EQ(HelpSchemeHandler::resolve(m_root, encoded.path(QUrl::FullyDecoded)).status, 403);
}

TEST_F(HelpSchemeTest, WithoutA404PageAMissingPageHasNoFile)
{
    QFile::remove(file("404.html"));
    // The status stays 404, but with no page to show the file is empty, which callers have to
    // allow for.
    const HelpSchemeHandler::Resolution resolution = HelpSchemeHandler::resolve(m_root, QStringLiteral("/nope/"));
    EXPECT_EQ(resolution.status, 404);
    EXPECT_FALSE(resolution.file);
}

TEST_F(HelpSchemeTest, ALinkInsideTheFolderThatLeadsOutIsRefused)
{
    // Both paths look as if they were inside the folder and only their targets lie outside, so
    // comparing the path text is not enough: links have to be followed before the check. The
    // second one links a whole folder, whose index.html would otherwise be served.
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/geheim.txt"), file("verweis.txt")));
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/help-geheim"), file("ordner")));
    EXPECT_EQ(HelpSchemeHandler::resolve(m_root, QStringLiteral("/verweis.txt")).status, 403);
    EXPECT_EQ(HelpSchemeHandler::resolve(m_root, QStringLiteral("/ordner/")).status, 403);
}

TEST(HelpScheme, MimeTypesByExtension)
{
    // Extensions come without the dot and in any case, as CSS shows. Unknown and empty ones fall
    // back to application/octet-stream.
    const std::pair<const char *, const char *> cases[] = {
        {"html", "text/html; charset=utf-8"},
        {"CSS", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"json", "application/json"},
        {"svg", "image/svg+xml"},
        {"wasm", "application/wasm"},
        {"xml", "application/xml"},
        {"png", "image/png"},
        {"htm", "text/html"},
        {"jpg", "image/jpeg"},
        {"gibtesnicht", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto &[extension, type] : cases) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(HelpSchemeHandler::mimeType(QString::fromLatin1(extension)), QString::fromLatin1(type));
    }
}

TEST(HelpScheme, LanguagePrefixFollowsTheFirstShippedLanguageTheUserPrefers)
{
    struct Case
    {
        QStringList shipped;
        QStringList preferred;
        const char *prefix;
    };
    // The user's languages are tried in order and matched without their region, so en-US finds en.
    // German lies at the top of the help and has no prefix, and so has the fallback when nothing
    // matches: fr-FR gives "".
    const Case cases[] = {
        {{"de"}, {"en-US", "en"}, ""}, // German only: always the top
        {{"de", "en"}, {"en"}, "en/"},
        {{"de", "en"}, {"en-US", "de-DE"}, "en/"},
        {{"de", "en"}, {"de-DE", "en"}, ""},
        {{"de", "en-GB"}, {"en-GB"}, ""}, // a regional English is not "en"
        {{"de", "en"}, {}, ""},
        {{}, {"en"}, ""},
        {{"de", "en"}, {"fr-FR"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.shipped.join(',') + " / " + c.preferred.join(',')).toStdString());
        EXPECT_EQ(HelpCenter::languagePrefix(c.shipped, c.preferred), QString::fromLatin1(c.prefix));
    }
    EXPECT_EQ(HelpCenter::languagePrefix(), QString());
    EXPECT_EQ(HelpCenter::url(QString()), QUrl(QStringLiteral("ravelsund-help://hilfe/")));
    EXPECT_EQ(HelpCenter::url(QStringLiteral("pflege/zugang/")),
              QUrl(QStringLiteral("ravelsund-help://hilfe/pflege/zugang/")));
}

TEST_F(HelpSchemeTest, TheRootIsTheFirstFolderWithAStartPage)
{
    const QString empty = m_dir.path() + QStringLiteral("/leer");
    QDir().mkpath(empty);
    // The first folder exists but has no index.html and is passed over. The second is spelled with
    // ".." and must come back as the plain path.
    EXPECT_EQ(HelpCenter::root({empty, m_root + QStringLiteral("/../help")}), m_root);
    EXPECT_FALSE(HelpCenter::root({empty, m_dir.path() + QStringLiteral("/fehlt")}));
    // The help of this build, with a page for every path the program opens.
    const std::optional<QString> root = HelpCenter::root();
    ASSERT_TRUE(root);
    for (const char *page : {"", "installation/", "installation/astro/", "pflege/", "pflege/zugang/", "pflege/github/",
                             "pflege/website-in-gitea/"}) {
        SCOPED_TRACE(page);
        // These paths have no leading slash, unlike the ones above, and resolve() takes both
        // forms.
        const auto resolution = HelpSchemeHandler::resolve(*root, QString::fromLatin1(page));
        EXPECT_EQ(resolution.status, 200);
    }
    EXPECT_TRUE(QFile::exists(*root + QStringLiteral("/404.html")));
}

#include "Media/EntryMedia.h"
#include "Media/MediaLibrary.h"
#include "ProjectModel/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using MediaLibrary::File;
using MediaLibrary::Mention;

namespace {

void touch(const QString &root, const QString &relative)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
}

QStringList paths(const std::vector<File> &files)
{
    QStringList list;
    for (const File &file : files)
        list << file.path;
    return list;
}

TEST(MediaLibrary, scanSkipsHiddenSkippedAndLinkedItemsAndSortsLikeAFileBrowser)
{
    QTemporaryDir site;
    for (const char *path : {"src/components/dist/logo.png", "public/.well-known/icon.png", "public/photo.heif",
                             "public/Photo.JPG", "public/favicon.ico", "public/clip.mp4", "public/doc.pdf",
                             "public/img10.png", "public/img2.png", "src/assets/a.png", "src/node_modules/x.png",
                             "public/archiv/2020/alt.png", "public/archiv/neu.png", "public/logo.png",
                             "src/content/blog/post.md", "src/.hidden.png", "dist/built.png"})
        touch(site.path(), path);
    QDir(site.path()).mkpath("src/folder.png");
    QFile::link(site.path() + "/public/doc.pdf", site.path() + "/public/link.pdf");
    QFile::link("/usr/share", site.path() + "/public/shared");

    const std::vector<File> files = MediaLibrary::scan(site.path(), {});
    EXPECT_EQ(paths(files), (QStringList{"public/archiv/2020/alt.png", "public/archiv/neu.png", "public/clip.mp4",
                                         "public/doc.pdf", "public/favicon.ico", "public/img2.png", "public/img10.png",
                                         "public/logo.png", "public/Photo.JPG", "src/assets/a.png"}));
    const auto photo = std::find_if(files.begin(), files.end(), [](const File &f) { return f.name() == "Photo.JPG"; });
    ASSERT_NE(photo, files.end());
    EXPECT_TRUE(photo->isImage());
    EXPECT_TRUE(photo->isPublic());
    EXPECT_TRUE(File{"public/favicon.ico"}.isImage());
    EXPECT_FALSE(File{"public/clip.mp4"}.isImage());
    EXPECT_TRUE(MediaLibrary::isMedia("public/doc.PDF"));
    EXPECT_FALSE(MediaLibrary::isMedia("public/photo.heif"));

    EXPECT_EQ(paths(MediaLibrary::scan(site.path(), {"public/archiv/**", "public/logo.png", "[unclosed{"})),
              (QStringList{"public/clip.mp4", "public/doc.pdf", "public/favicon.ico", "public/img2.png",
                           "public/img10.png", "public/Photo.JPG", "src/assets/a.png"}));
}

TEST(MediaLibrary, referencesAndTheFilesTheyName)
{
    EXPECT_EQ(MediaLibrary::reference("src/content/blog/cover.jpg", "src/content/blog/post.md", ""), "./cover.jpg");
    EXPECT_EQ(MediaLibrary::reference("src/content/blog/cover.jpg", "src/content/blog/2024/post.md", ""),
              "../cover.jpg");
    EXPECT_EQ(MediaLibrary::reference("src/assets/a.png", "src/content/blog/post.md", ""), "../../assets/a.png");
    EXPECT_EQ(MediaLibrary::reference("public/img/a.png", "src/content/blog/post.md", ""), "/img/a.png");
    EXPECT_EQ(MediaLibrary::reference("public/img/a.png", "src/content/blog/post.md", "/blog"), "/blog/img/a.png");

    const QString entry = "src/content/blog/post.md";
    EXPECT_EQ(MediaLibrary::file("./cover.jpg", entry, ""), QStringLiteral("src/content/blog/cover.jpg"));
    EXPECT_EQ(MediaLibrary::file("/blog/img/a.png", entry, "/blog"), QStringLiteral("public/img/a.png"));
    EXPECT_EQ(MediaLibrary::file("/img/a%20b.png?v=2", entry, ""), QStringLiteral("public/img/a b.png"));
    for (const char *target : {"https://x.org/a.png", "#top", "./other.md", "/img/a.png", "//cdn.org/a.png",
                               "/blog/../etc/a.png", "../../../../a.png"})
        EXPECT_EQ(MediaLibrary::file(target, entry, "/blog"), std::nullopt) << target;
}

TEST(MediaLibrary, usageAndAltTexts)
{
    const std::vector<MediaLibrary::EntryTargets> targets{
        {"src/content/blog/post.md", {"./cover.jpg", "./cover.jpg", "/img/logo.png", "./notes.md"}},
        {"src/content/blog/Zebra.md", {"./cover.jpg"}},
        {"src/data/team.json#anna", {"/img/logo.png"}}};
    EXPECT_EQ(MediaLibrary::usage(targets, ""),
              (std::map<QString, QStringList>{
                  {"src/content/blog/cover.jpg", {"src/content/blog/Zebra.md", "src/content/blog/post.md"}},
                  {"public/img/logo.png", {"src/content/blog/post.md", "src/data/team.json#anna"}}}));

    const std::vector<MediaLibrary::EntryMentions> mentions{
        {"src/content/blog/post.md", {{"./cover.jpg", "Ufer"}, {"./cover.jpg", std::nullopt}, {"/img/x.png", "X"}}},
        {"src/content/blog/b.md", {{"./cover.jpg", "Abend"}, {"./cover.jpg", "Ufer"}}}};
    EXPECT_EQ(MediaLibrary::altTexts(mentions, ""),
              (std::map<QString, QStringList>{{"src/content/blog/cover.jpg", {"Abend", "Ufer"}},
                                              {"public/img/x.png", {"X"}}}));
}

TEST(MediaLibrary, foldersAndUploadTargets)
{
    const std::vector<File> files{{"src/a.png"}, {"src/assets/b.png"}, {"src/assets/x/c.png"}, {"public/d.pdf"}};
    EXPECT_EQ(MediaLibrary::subfolders("", files),
              (std::vector<MediaLibrary::Subfolder>{{"public", "public", 1}, {"src", "src", 3}}));
    EXPECT_EQ(MediaLibrary::subfolders("src", files),
              (std::vector<MediaLibrary::Subfolder>{{"assets", "src/assets", 2}}));
    EXPECT_EQ(MediaLibrary::folder("src/assets/a.png"), QStringLiteral("src/assets"));
    EXPECT_EQ(MediaLibrary::folder("a.png"), QString());

    EXPECT_EQ(MediaLibrary::uploadFolder("src/assets/blog", std::nullopt, false), "src/assets/blog");
    EXPECT_EQ(MediaLibrary::uploadFolder("", QStringLiteral("public/uploads"), false), "public/uploads");
    EXPECT_EQ(MediaLibrary::uploadFolder("docs", std::nullopt, true), "src/assets");
    EXPECT_EQ(MediaLibrary::uploadFolder("docs", std::nullopt, false), "public");
    EXPECT_EQ(MediaLibrary::uploadFolder("src/../x", QStringLiteral("public/../../x"), false), "public");
    EXPECT_EQ(MediaLibrary::uploadFolder("", QStringLiteral("public/.git"), false), "public");
}

// The import folder of ".ravelsund.json" is used only under src or public,
// outside hidden folders, and when no link leads it out of the site.
TEST(MediaLibrary, importFolderStaysInAVisibleSiteFolder)
{
    QTemporaryDir site;
    QTemporaryDir outside;
    QDir(site.path()).mkpath("src/assets");
    QDir(site.path()).mkpath("public");
    QFile::link(outside.path(), site.path() + "/public/elsewhere");
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"/public/uploads/", "public/uploads"},
        {"src/assets", "src/assets"},
        {"src/assets/new/deeper", "src/assets/new/deeper"},
        {"entry", std::nullopt},
        {"media", std::nullopt},
        {"public/.git/hooks", std::nullopt},
        {".git", std::nullopt},
        {"src/../../x", std::nullopt},
        {"public/elsewhere", std::nullopt},
        {"public/elsewhere/deeper", std::nullopt},
    };
    for (const auto &[importTo, expected] : cases) {
        ProjectConfig::Media media;
        media.importTo = importTo;
        EXPECT_EQ(MediaLibrary::importFolder(media, site.path()), expected) << importTo.toStdString();
    }
}

TEST(MediaLibrary, mentionsInBodies)
{
    EXPECT_EQ(MediaLibrary::mentions(QStringLiteral("![](src/a.png)")), (std::vector<Mention>{{"src/a.png", std::nullopt}}));
    EXPECT_EQ(MediaLibrary::mentions(QStringLiteral("![a \\] b](x.png \"Titel\") ![ ](<my file.png>)")),
              (std::vector<Mention>{{"x.png", "a ] b"}, {"my file.png", " "}}));
    EXPECT_EQ(MediaLibrary::mentions(QStringLiteral("```\nimport hero from './h.png';\n![](a.png)\n```\n`![](b.png)`\n"
                                                    "<Image src={hero} />")),
              std::vector<Mention>{});
    EXPECT_EQ(MediaLibrary::mentions(QStringLiteral("import hero from '../../assets/hero.jpg';\n\n<Image src={hero} "
                                                    "alt=\"Held\" />\n<Image src={ghost} alt='x' />\n"
                                                    "<img alt=\"Logo\" src='/logo.svg'>\n<IMG src=\"a.png\">\n"
                                                    "<img srcset=\"a.png 2x\">\n<img data-src=\"lazy.png\" alt=\"\">")),
              (std::vector<Mention>{{"../../assets/hero.jpg", "Held"}, {"/logo.svg", "Logo"}, {"lazy.png", std::nullopt}}));
    EXPECT_EQ(MediaLibrary::withoutCode("a\n~~~\nb\n~~~\n`c` d"), QStringLiteral("a\n\n\n\n    d"));
}

TEST(MediaLibrary, mentionsAndStringsInData)
{
    const JSONValue data = JSONValue::parse(R"({
        "image": "./a.png", "alt": "A",
        "cover": "./c.png", "cover_alt": "C", "coverAlt": "",
        "hero": "./h.png", "heroAlt": 5,
        "gallery": [{"src": "./g1.png", "alt": "G1"}, {"src": "./g2.png", "alt": "G2"}],
        "title": "T", "count": 3
    })");
    std::vector<Mention> found = MediaLibrary::mentions(data);
    std::sort(found.begin(), found.end(), [](const Mention &a, const Mention &b) { return a.target < b.target; });
    // alt applies to every string member of its object; the library's
    // aggregation keeps only those that are media.
    EXPECT_EQ(found, (std::vector<Mention>{{"./a.png", "A"}, {"./c.png", "A"}, {"./g1.png", "G1"}, {"./g2.png", "G2"},
                                           {"./h.png", "A"}, {"T", "A"}}));
    EXPECT_EQ(MediaLibrary::mentions(JSONValue::parse(R"({"cover": "./c.png", "cover_alt": "C"})")),
              (std::vector<Mention>{{"./c.png", "C"}}));
    EXPECT_EQ(MediaLibrary::mentions(JSONValue::parse(R"({"image": "./i.png", "imageAlt": "I", "alt": "A"})")),
              (std::vector<Mention>{{"./i.png", "A"}}));
    EXPECT_EQ(MediaLibrary::mentions(JSONValue::parse(R"({"image": "./i.png", "imageAlt": ""})")), std::vector<Mention>{});

    QStringList strings = MediaLibrary::strings(JSONValue::parse(R"({"title": "T", "tags": ["a", "b"], "n": 1})"));
    strings.sort();
    EXPECT_EQ(strings, (QStringList{"T", "a", "b"}));
}

} // namespace

// What an entry names is kept beside every entry of a site: only what may
// be a media file, and the tables made from it are those made from all of
// it.
TEST(MediaLibrary, anEntryKeepsOnlyWhatMayNameMedia)
{
    const struct
    {
        const char *target;
        bool media;
    } cases[] = {{"./cover.jpg", true},     {"/img/logo.PNG?v=2#x", true}, {"https://x.org/a.png", true},
                 {"./bild%2Epng", true},    {"/blog/beitrag/", false},     {"./notes.md", false},
                 {"https://x.org/", false}, {"Ein Titel", false},          {".png", false},
                 {"/img.png/seite", false}};
    for (const auto &c : cases)
        EXPECT_EQ(MediaLibrary::mayNameMedia(c.target), c.media) << c.target;

    const QString entry = QStringLiteral("src/content/blog/post.md");
    const JSONValue data = JSONValue::parse(R"({"title": "T", "cover": "./c.png", "alt": "C",
        "links": [{"href": "/blog/x/", "label": "X"}], "logo": "/img/logo.png"})");
    const QString body = QStringLiteral("Text [Seite](/blog/y/) ![Ufer](./ufer.jpg) [Plan](./plan.pdf)");
    const auto [targets, mentions] = EntryMedia::named(entry, data, body);
    EXPECT_EQ(targets.second, (QStringList{"./ufer.jpg", "./plan.pdf", "./c.png", "/img/logo.png", "./ufer.jpg",
                                           "./c.png", "/img/logo.png"}));
    EXPECT_EQ(mentions.second, (std::vector<Mention>{{"./ufer.jpg", "Ufer"}, {"./c.png", "C"}, {"/img/logo.png", "C"}}));

    QStringList everything{"/blog/y/", "./ufer.jpg", "./plan.pdf"};
    everything << MediaLibrary::strings(data) << "./ufer.jpg";
    EXPECT_EQ(MediaLibrary::usage({targets}, ""), MediaLibrary::usage({{entry, everything}}, ""));
}

/*
 * Checks how relative file links in an entry are recognised, resolved and reported when their file
 * is missing. Two tables cover the text steps: relativePath() decides whether a link names a file,
 * and resolve() turns it into a path from the site's root. The remaining tests run findings() over
 * data and body, with callbacks in place of the disk: one tells whether a path exists, the other
 * lists a folder's names, from which a suggestion is chosen.
 */
#include "EntryDocuments/RelativeFiles.h"

#include <QSet>
#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;

namespace {

// Turns a table cell into the optional the functions return, so that nullptr stands for "no
// result".
std::optional<QString> text(const char *value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

struct PathCase
{
    const char *link;
    const char *path; // nullptr: no relative file link
};

// GoogleTest finds this overload by argument lookup and prints the link as the parameter's value
// instead of the raw bytes of the struct.
void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.link;
}

class RelativeFilesPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(RelativeFilesPath, NamesFilesOnly)
{
    const auto &c = GetParam();
    EXPECT_EQ(RelativeFiles::relativePath(QString::fromUtf8(c.link)), text(c.path)) << c.link;
}

// Query and fragment are dropped before the ending is judged, so "./a.png?v=2#top" gives "./a.png"
// while "?x=a.png" has no path left. Percent escapes are decoded only if that yields valid text:
// "%C3%A9" becomes "é", but "50%" and "%FF" stay as written. A decoded line break rules the link
// out. "C:a.png" is turned down like the links with a scheme, and ".markdown" does not count as a
// file here.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeFilesPath,
    ::testing::Values(PathCase{"/bilder/a.png", nullptr}, PathCase{"//cdn.example.org/a.png", nullptr},
                      PathCase{"#oben", nullptr}, PathCase{"mailto:a@b.de", nullptr},
                      PathCase{"https://e.org/a.png", nullptr}, PathCase{"C:a.png", nullptr},
                      PathCase{"../kontakt", nullptr}, PathCase{"./bilder/", nullptr},
                      PathCase{"./a.png?v=2#top", "./a.png"}, PathCase{"a.pdf#seite=3", "a.pdf"},
                      PathCase{"./mein%20bild.jpg", "./mein bild.jpg"}, PathCase{"./caf%C3%A9.png", "./café.png"},
                      PathCase{"./50%.png", "./50%.png"}, PathCase{"./%FF.png", "./%FF.png"},
                      PathCase{"./text.markdown", nullptr}, PathCase{"./archiv.tar.gz", "./archiv.tar.gz"},
                      PathCase{"./.htaccess", nullptr}, PathCase{"./a.p-g", nullptr}, PathCase{"?x=a.png", nullptr},
                      PathCase{"./zeile%0Aa.png", nullptr}, PathCase{"bild.JPEG", "bild.JPEG"}));

struct ResolveCase
{
    const char *path;
    const char *from;
    const char *resolved; // nullptr: outside the site
};

void PrintTo(const ResolveCase &c, std::ostream *os)
{
    *os << c.path << " from " << c.from;
}

class RelativeFilesResolve : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P(RelativeFilesResolve, StaysInsideTheSite)
{
    const auto &c = GetParam();
    EXPECT_EQ(RelativeFiles::resolve(QString::fromUtf8(c.path), QString::fromUtf8(c.from)), text(c.resolved))
        << c.path << " from " << c.from;
}

// Paths start in the folder of the linking file. From src/content/blog three steps up reach the
// root, so "../../../a.png" gives "a.png" and a fourth step gives no result. Steps are applied one
// after the other: "a/../../b.png" from x goes to x/a, back to x, then to the root. Empty and "."
// parts vanish.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeFilesResolve,
    ::testing::Values(ResolveCase{"../../bilder/a.png", "src/content/blog/post.md", "src/bilder/a.png"},
                      ResolveCase{"../../../a.png", "src/content/blog/post.md", "a.png"},
                      ResolveCase{"../../../../a.png", "src/content/blog/post.md", nullptr},
                      ResolveCase{"./a.png", "post.md", "a.png"}, ResolveCase{"../a.png", "post.md", nullptr},
                      ResolveCase{"./bilder//./a.png", "src/content/blog/post.md", "src/content/blog/bilder/a.png"},
                      ResolveCase{"a/../../b.png", "x/post.md", "b.png"}));

// A small site: files that exist and what each folder holds.
struct FakeSite
{
    QSet<QString> files;
    std::map<QString, QStringList> folders;

    RelativeFiles::Exists exists() const
    {
        // The callback holds a pointer to this object, so the FakeSite must outlive it. The same
        // goes for siblings().
        return [this](const QString &path) { return files.contains(path); };
    }
    RelativeFiles::Siblings siblings() const
    {
        return [this](const QString &folder) {
            const auto it = folders.find(folder);
            // A folder that was not set up counts as empty, which leads to no suggestion.
            return it == folders.end() ? QStringList() : it->second;
        };
    }
};

const QString entry = QStringLiteral("src/content/blog/post.md");

// Builds an expected finding. Findings in data carry a pointer and no line, those in the body an
// empty pointer and a line.
LinkFinding missingFile(const char *path, const char *link, const char *resolved, std::optional<QString> suggestion,
                        std::optional<int> line = std::nullopt)
{
    return {QString::fromUtf8(path), QString::fromUtf8(link),
            LinkFinding::MissingFile{QString::fromUtf8(resolved), std::move(suggestion)}, line};
}

} // namespace

TEST(RelativeFiles, ReportsDataThenBodyWithPointersAndLines)
{
    FakeSite site;
    // The only file that exists, so both gallery links to it and the one in the body must stay
    // unreported.
    site.files = {"src/content/blog/da.png"};
    // In data a bare name such as "fehlt.png" may be plain text and is not reported; it takes a
    // leading "./" or "../" to count as a link. In the body the same bare name is reported, since
    // the Markdown syntax already marks it as a link.
    const JSONValue data = JSONValue::parse(R"({
        "titel": "fehlt.png",
        "cover": "./fehlt.png",
        "gallery": [{"image": "./da.png"}, {"image": "./da.png"}, {"image": "../../../../weg.png"}],
        "andere": "../nichts.txt"
    })");
    const QString body = QStringLiteral("Text\n![x](fehlt.png) und [y](./da.png)\n[z](/absolut.png)");

    const auto found = RelativeFiles::findings(data, body, entry, site.exists(), site.siblings());
    // Data comes first, by sorted key and then list index, whatever the order in the text. A link
    // that leaves the site has no resolved path, so a fixed note takes its place.
    const std::vector<LinkFinding> expected{
        missingFile("/andere", "../nichts.txt", "src/content/nichts.txt", std::nullopt),
        missingFile("/cover", "./fehlt.png", "src/content/blog/fehlt.png", std::nullopt),
        missingFile("/gallery/2/image", "../../../../weg.png", "außerhalb der Site", std::nullopt),
        missingFile("", "fehlt.png", "src/content/blog/fehlt.png", std::nullopt, 2),
    };
    EXPECT_EQ(found, expected);
    // The field is the first part of the pointer "/gallery/2/image". A body finding has an empty
    // pointer and so no field.
    EXPECT_EQ(found[2].field(), QStringLiteral("gallery"));
    EXPECT_EQ(found[3].field(), std::nullopt);
    EXPECT_TRUE(found[0].isError());
    EXPECT_EQ(found[2].message(), QStringLiteral("Datei ../../../../weg.png gibt es nicht (außerhalb der Site)"));
}

TEST(RelativeFiles, SuggestsTheFileProbablyMeant)
{
    struct Case
    {
        const char *link;
        QStringList siblings;
        std::optional<QString> suggestion;
    };
    // Edits are counted on the file name with its ending. "abcdefgh.png" to "abcdefxyz.png" takes
    // two replacements and one insertion, which is 3 and over the limit of 2; "abcdefgxy.png"
    // takes 2. With 18 characters "lmn" to "xyz" is 3 and allowed, "klmn" to "wxyz" is 4 and not.
    // In the first case two names differ by letter case alone, and the one listed earlier is
    // expected.
    const Case cases[] = {
        // Letter case wins even when other names are within the edit limit.
        {"./bilder/Foto.JPG", {"foto.jpf", "foto.jpg", "Foto.jpg"}, QStringLiteral("./bilder/foto.jpg")},
        {"./bilder/fto.jpg", {"foto.jpg", "andere.png"}, QStringLiteral("./bilder/foto.jpg")},
        {"./bilder/fto.jpg", {"foto.jpg", "ftoo.jpg"}, std::nullopt}, // two within the limit
        {"./bilder/xyz.jpg", {"foto.jpg"}, std::nullopt},
        // 12 characters allow 2 edits; 18 allow 3.
        {"./bilder/abcdefgh.png", {"abcdefxyz.png"}, std::nullopt},
        {"./bilder/abcdefgh.png", {"abcdefgxy.png"}, QStringLiteral("./bilder/abcdefgxy.png")},
        {"./bilder/abcdefghijklmn.png", {"abcdefghijkxyz.png"}, QStringLiteral("./bilder/abcdefghijkxyz.png")},
        {"./bilder/abcdefghijklmn.png", {"abcdefghijwxyz.png"}, std::nullopt},
        // The folder part stays as written, decoded; query and fragment go.
        {".//bilder/mein%20Bld.png?x#y", {"mein Bild.png"}, QStringLiteral(".//bilder/mein Bild.png")},
        {"./bilder/foto.jpg/", {"Foto.jpg"}, QStringLiteral("./bilder/Foto.jpg")},
    };
    for (const Case &c : cases) {
        FakeSite site;
        // The folder is asked for by its resolved path, so "./bilder" and ".//bilder" both lead to
        // this key. No file is marked as existing, hence every link is missing.
        site.folders["src/content/blog/bilder"] = c.siblings;
        const auto found = RelativeFiles::findings(JSONValue::Object{{"bild", c.link}}, QString(), entry, site.exists(),
                                                   site.siblings());
        // Must stop the test on failure, because the next line reads found[0].
        ASSERT_EQ(found.size(), 1u) << c.link;
        const auto &kind = std::get<LinkFinding::MissingFile>(found[0].kind);
        EXPECT_EQ(kind.suggestion, c.suggestion) << c.link;
    }
}

TEST(RelativeFiles, PublishCheckCallbacksGiveNoSuggestion)
{
    // Null data adds no findings. The entry lies at the root, so "Bild.PNG" resolves to itself and
    // a single ".." already leaves the site.
    const auto found = RelativeFiles::findings(
        JSONValue(), QStringLiteral("[a](Bild.PNG)\n[b](../x.pdf)"), QStringLiteral("seite.md"),
        [](const QString &) { return false; }, [](const QString &) { return QStringList(); });
    const std::vector<LinkFinding> expected{
        missingFile("", "Bild.PNG", "Bild.PNG", std::nullopt, 1),
        missingFile("", "../x.pdf", "außerhalb der Site", std::nullopt, 2),
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found[0].message(), QStringLiteral("Datei Bild.PNG gibt es nicht (Bild.PNG)"));
}

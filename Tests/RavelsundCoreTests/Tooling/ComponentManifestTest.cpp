#include "Tooling/ComponentLibrary.h"

#include "Foundation/FileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ComponentManifest : public testing::Test
{
protected:
    QString manifest() const { return library.filePath(ComponentLibrary::manifestName()); }
    void site(const QByteArray &packageJson) { put(siteDir.filePath("package.json"), packageJson); }

    QTemporaryDir siteDir;
    QTemporaryDir library;
};

TEST_F(ComponentManifest, siteVersionsTakeTheLastSection)
{
    site(R"({"peerDependencies": {"react": "^18", "clsx": 2},
             "devDependencies": {"typescript": "^5"},
             "dependencies": {"react": "^19.1.0"}})");
    EXPECT_EQ(ComponentLibrary::packageVersions(siteDir.path()),
              (std::map<QString, QString>{{"clsx", "*"}, {"react", "^19.1.0"}, {"typescript", "^5"}}));
    EXPECT_EQ(ComponentLibrary::packages(siteDir.path()), (QSet<QString>{"clsx", "react", "typescript"}));
    site("[1, 2]");
    EXPECT_TRUE(ComponentLibrary::packages(siteDir.path()).isEmpty());
}

TEST_F(ComponentManifest, writtenLineByLine)
{
    site(R"({"dependencies": {"@astrojs/react": "^4.2.0", "react": "^19.1.0", "a/b": "x\"y\\z"}})");
    ComponentLibrary::record({"react", "@astrojs/react", "a/b", "clsx"}, siteDir.path(), library.path());
    const QByteArray text = bytesOf(manifest());
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_EQ(text.split('\n'), (QList<QByteArray>{
                                    "{",
                                    R"(  "packages" : {)",
                                    R"(    "@astrojs\/react" : "^4.2.0",)",
                                    R"(    "a\/b" : "x\"y\\z",)",
                                    R"(    "clsx" : "*",)",
                                    R"(    "react" : "^19.1.0")",
                                    "  }",
                                    "}",
                                }));
    // Any JSON reader gets the same map back.
    EXPECT_EQ(ComponentLibrary::recordedVersions(library.path()),
              (std::map<QString, QString>{
                  {"@astrojs/react", "^4.2.0"}, {"a/b", "x\"y\\z"}, {"clsx", "*"}, {"react", "^19.1.0"}}));
    // No packages: still n + 4 lines.
    EXPECT_EQ(ComponentLibrary::manifestText({}).split('\n').size(), 4);
}

// Characters outside the Basic Multilingual Plane are written as UTF-8 by
// code point, so a recorded version reads back as it was; a lone half of a
// pair is escaped and the text stays valid JSON.
TEST_F(ComponentManifest, charactersBeyondTheBasicPlaneReadBackUnchanged)
{
    const QString emoji = QString::fromUtf8("^1.0.0-\xF0\x9F\x9A\x80");
    const QString lone = QStringLiteral("x") + QChar(0xD83D);
    const QString mark = QChar(0xFEFF) + QStringLiteral("1.0.0");
    const QByteArray text = ComponentLibrary::manifestText({{"emoji", emoji}, {"lone", lone}, {"mark", mark}});
    EXPECT_TRUE(text.contains("\"^1.0.0-\xF0\x9F\x9A\x80\"")) << text.constData();
    EXPECT_TRUE(text.contains(R"("x\ud83d")")) << text.constData();
    EXPECT_FALSE(text.contains('?')) << text.constData();
    put(manifest(), text);
    EXPECT_EQ(ComponentLibrary::recordedVersions(library.path()),
              (std::map<QString, QString>{{"emoji", emoji}, {"lone", lone}, {"mark", mark}}));
}

TEST_F(ComponentManifest, recordKeepsReplacesAndDrops)
{
    put(manifest(), R"({"packages": {"clsx": "^2.0.0", "nanoid": "^5", "old": "1.0.0"}, "note": "weg"})");
    site(R"({"dependencies": {"nanoid": "^5.1.0"}})");
    ComponentLibrary::record({"clsx", "nanoid", "fresh"}, siteDir.path(), library.path());
    EXPECT_EQ(ComponentLibrary::recordedVersions(library.path()),
              (std::map<QString, QString>{{"clsx", "^2.0.0"}, {"fresh", "*"}, {"nanoid", "^5.1.0"}, {"old", "1.0.0"}}));
    EXPECT_FALSE(bytesOf(manifest()).contains("note"));

    // One non-text value makes the whole map unreadable; the next record
    // writes the given packages only.
    put(manifest(), R"({"packages": {"clsx": "^2.0.0", "bad": 3}})");
    EXPECT_TRUE(ComponentLibrary::recordedVersions(library.path()).empty());
    ComponentLibrary::record({"nanoid"}, siteDir.path(), library.path());
    EXPECT_EQ(ComponentLibrary::recordedVersions(library.path()), (std::map<QString, QString>{{"nanoid", "^5.1.0"}}));

    for (const QByteArray &broken : {QByteArray("not json"), QByteArray("[]"), QByteArray(R"({"packages": []})")}) {
        put(manifest(), broken);
        EXPECT_TRUE(ComponentLibrary::recordedVersions(library.path()).empty()) << broken.constData();
    }
}

TEST_F(ComponentManifest, recordCreatesTheFolderAndFailsWithoutHarm)
{
    site(R"({"dependencies": {"clsx": "^2.1.1"}})");
    const QString deep = library.filePath("neu/Bibliothek");
    ComponentLibrary::record({"clsx"}, siteDir.path(), deep);
    EXPECT_EQ(ComponentLibrary::recordedVersions(deep), (std::map<QString, QString>{{"clsx", "^2.1.1"}}));

    // A file where the folder would be: nothing written, an error thrown.
    put(library.filePath("blockiert"), "datei");
    EXPECT_THROW(ComponentLibrary::record({"clsx"}, siteDir.path(), library.filePath("blockiert")), FileError);
    EXPECT_EQ(bytesOf(library.filePath("blockiert")), "datei");
}

TEST_F(ComponentManifest, installSpecsOnlyCarryVersionRanges)
{
    put(manifest(), R"j({"packages": {"a": "*", "b": "", "c": "file:../x", "d": "workspace:^1", "e": "^2.0.0",
        "f": ">=1.2.0 <2 || ^3.0.0-beta.1", "g": "1.x", "h": "latest", "i": "github:user/repo",
        "j": "https://example.com/x.tgz", "k": "1.2.3 - 2.0.0", "l": "~1.2", "m": "npm:other@1",
        "n": "$(touch x)"}})j");
    EXPECT_EQ(ComponentLibrary::installSpecs({"e", "a", "b", "c", "d", "f", "g", "h", "i", "j", "k", "l", "m", "n",
                                              "unrecorded"},
                                             library.path()),
              (QStringList{"e@^2.0.0", "a", "b", "c", "d", "f@>=1.2.0 <2 || ^3.0.0-beta.1", "g@1.x", "h", "i", "j",
                           "k@1.2.3 - 2.0.0", "l@~1.2", "m", "n", "unrecorded"}));
    EXPECT_EQ(ComponentLibrary::installSpecs({"react"}, library.filePath("fehlt")), QStringList{"react"});
}

} // namespace

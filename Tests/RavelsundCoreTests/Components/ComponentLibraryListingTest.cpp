#include "Components/ComponentLibrary+Listing.h"
#include "Foundation/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void put(const QString &root, const QString &relative, const QByteArray &bytes = "---\n---\n<div />\n")
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    file.write(bytes);
}

QStringList pathsOf(const std::vector<ComponentInfo> &list)
{
    QStringList paths;
    for (const ComponentInfo &info : list)
        paths << info.path;
    return paths;
}

bool exists(const QString &root, const QString &relative)
{
    return QFileInfo::exists(root + u'/' + relative);
}

TEST(ComponentLibraryListing, listsAstroFilesBelowComponentsInFileManagerOrder)
{
    QTemporaryDir tree;
    const QString root = tree.path();
    EXPECT_TRUE(ComponentLibrary::components(root).empty()) << "no components folder";

    put(root, "components/Card10.astro");
    put(root, "components/Card2.astro", "---\n/** Zwei. */\n---\n<p />");
    put(root, "components/card1.astro");
    put(root, "components/ui/Button.astro");
    put(root, "components/Logo.ASTRO");           // ending compared exactly
    put(root, "components/notes.md");
    put(root, "components/.Hidden.astro");        // hidden file
    put(root, "components/.drafts/Draft.astro");  // inside a hidden folder
    put(root, "components/Broken.astro", "\xff\xfe---\n"); // not UTF-8
    put(root, "layouts/Base.astro");              // outside "components"

    const std::vector<ComponentInfo> found = ComponentLibrary::components(root);
    EXPECT_EQ(pathsOf(found), (QStringList{"components/card1.astro", "components/Card2.astro",
                                           "components/Card10.astro", "components/ui/Button.astro"}));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1].name, "Card2");
    EXPECT_EQ(found[1].summary, std::optional<QString>("Zwei."));
    // A root given with a trailing slash or a ".." yields the same paths.
    EXPECT_EQ(pathsOf(ComponentLibrary::components(root + "/layouts/../")), pathsOf(found));
}

// A library with a shared import: Hero imports Card, Card and Badge share
// nothing with each other but lib/shared.ts with Hero and Badge.
class ComponentLibraryRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_library = m_dir.path() + "/Bibliothek";
        put(m_library, "components/cards/Card.astro",
            "---\nimport { format } from '../../lib/format';\nimport './card.css';\n---\n<article />");
        put(m_library, "components/cards/card.css", "article {}");
        put(m_library, "components/cards/.DS_Store", "mac");
        put(m_library, "components/Hero.astro",
            "---\nimport Card from './cards/Card.astro';\nimport { s } from '../lib/shared';\n---\n<Card />");
        put(m_library, "components/Badge.astro",
            "---\nimport { s } from '../lib/shared';\nimport { b } from '../lib/badge';\n---\n<span />");
        put(m_library, "lib/format.ts", "export const format = 1;");
        put(m_library, "lib/shared.ts", "export const s = 1;");
        put(m_library, "lib/badge.ts", "export const b = 1;");
    }

    QTemporaryDir m_dir;
    QString m_library;
};

TEST_F(ComponentLibraryRemoval, filesOnlyOneComponentUses)
{
    struct Case
    {
        const char *path;
        QStringList only;
        QStringList neededBy;
    };
    const Case cases[] = {
        {"components/Hero.astro", {"components/Hero.astro"}, {}},
        // Imported by Hero: not even its own file is only its own.
        {"components/cards/Card.astro", {}, {"Hero"}},
        {"components/Badge.astro", {"components/Badge.astro", "lib/badge.ts"}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ComponentLibrary::filesOnlyUsedBy(c.path, m_library), c.only) << c.path;
        EXPECT_EQ(ComponentLibrary::neededBy(c.path, m_library), c.neededBy) << c.path;
    }
}

TEST_F(ComponentLibraryRemoval, aComponentAnotherImportsStaysWhole)
{
    QStringList moved;
    const auto record = [&moved](const QString &path) {
        moved << path;
        return QString();
    };
    EXPECT_EQ(ComponentLibrary::remove("components/cards/Card.astro", m_library, record), QStringList());
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(exists(m_library, "components/cards/Card.astro"));
    EXPECT_TRUE(exists(m_library, "lib/format.ts"));
}

TEST_F(ComponentLibraryRemoval, emptiedFoldersGoUpToButNotIncludingTheLibrary)
{
    const auto deleting = [](const QString &path) {
        return QFile::remove(path) ? QString() : QStringLiteral("weg");
    };
    EXPECT_EQ(ComponentLibrary::remove("components/Hero.astro", m_library, deleting),
              QStringList{"components/Hero.astro"});
    // Nothing imports Card any more: it goes with its files, and its folder,
    // left with a ".DS_Store" only, goes too.
    EXPECT_EQ(ComponentLibrary::remove("components/cards/Card.astro", m_library, deleting),
              (QStringList{"components/cards/Card.astro", "lib/format.ts", "components/cards/card.css"}));
    EXPECT_FALSE(exists(m_library, "components/cards"));
    EXPECT_TRUE(exists(m_library, "components/Badge.astro"));
    EXPECT_TRUE(exists(m_library, "lib/shared.ts"));

    ComponentLibrary::remove("components/Badge.astro", m_library, deleting);
    EXPECT_FALSE(exists(m_library, "components"));
    EXPECT_FALSE(exists(m_library, "lib"));
    EXPECT_TRUE(QFileInfo(m_library).isDir());
    EXPECT_TRUE(QDir(m_library).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ComponentLibraryRemoval, theFirstFailedMoveStopsWithItsReason)
{
    int calls = 0;
    const auto failingSecond = [&calls](const QString &path) {
        if (++calls == 2)
            return QStringLiteral("„badge.ts“ ließ sich nicht in den Papierkorb legen: gesperrt");
        QFile::remove(path);
        return QString();
    };
    try {
        ComponentLibrary::remove("components/Badge.astro", m_library, failingSecond);
        ADD_FAILURE() << "no error";
    } catch (const FileError &error) {
        EXPECT_EQ(error.message(), "„badge.ts“ ließ sich nicht in den Papierkorb legen: gesperrt");
    }
    EXPECT_FALSE(exists(m_library, "components/Badge.astro"));
    EXPECT_TRUE(exists(m_library, "lib/badge.ts"));
}

TEST_F(ComponentLibraryRemoval, nothingOutsideTheLibraryIsMoved)
{
    put(m_dir.path(), "victim.astro");
    QStringList moved;
    const auto record = [&moved](const QString &path) {
        moved << path;
        return QString();
    };
    ComponentLibrary::remove("../victim.astro", m_library, record);
    // A linked folder inside the library that leads outside is not a way out either.
    ASSERT_TRUE(QFile::link(m_dir.path(), m_library + "/components/aussen"));
    ComponentLibrary::remove("components/aussen/victim.astro", m_library, record);
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(exists(m_dir.path(), "victim.astro"));
}

TEST_F(ComponentLibraryRemoval, filesGoToTheDesktopTrash)
{
    if (QStorageInfo(m_dir.path()) != QStorageInfo(QDir::home()))
        GTEST_SKIP() << "the temporary folder is on another disk than the home folder";
    const QString data = m_dir.path() + "/daten";
    QDir().mkpath(data);
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toUtf8());
    QStandardPaths::setTestModeEnabled(false); // the desktop's own data folder
    QStringList moved;
    try {
        moved = ComponentLibrary::remove("components/Badge.astro", m_library);
    } catch (const FileError &error) {
        ADD_FAILURE() << error.message().toStdString();
    }
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_DATA_HOME", before);

    EXPECT_EQ(moved, (QStringList{"components/Badge.astro", "lib/badge.ts"}));
    EXPECT_FALSE(exists(m_library, "components/Badge.astro"));
    EXPECT_TRUE(QFileInfo::exists(data + "/Trash/files/Badge.astro"));
    EXPECT_TRUE(QFileInfo::exists(data + "/Trash/files/badge.ts"));
    QFile info(data + "/Trash/info/Badge.astro.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + QFile::encodeName(m_library) + "/components/Badge.astro"));
}

} // namespace

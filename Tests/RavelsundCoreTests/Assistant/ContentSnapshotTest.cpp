/*
 * Runs the life of a snapshot on real files: capture records a site or one folder of it, files are
 * then changed on disk, changes compares the disk with the record, and restore takes back the
 * paths it is given. Most tests work on a fresh copy of a fixture site, the walk test on a bare
 * temporary folder. Paths are relative to the site and use forward slashes throughout. The
 * expectations also cover what must stay untouched: changes that were not named, files the
 * application saved itself, folders that still hold something, and places outside the site.
 */
#include "Assistant/ContentSnapshot.h"
#include "Foundation/FileError.h"
#include "AssistantTesting.h"
#include "Support/FixtureSites.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

class ContentSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on an incomplete site.
        ASSERT_TRUE(dir.isValid());
        site = dir.path() + QStringLiteral("/site");
        QDir().mkpath(site);
        QString reason;
        ASSERT_TRUE(Testing::copyFixtureSite(QStringLiteral("blog"), site, false, &reason)) << reason.toStdString();
        // These three are treated differently although all are changed later: .env is recorded and
        // can be restored, while .git and node_modules are left out of the snapshot.
        Testing::writeFile(site, QStringLiteral(".env"), "TOKEN=alt\n");
        Testing::writeFile(site, QStringLiteral(".git/HEAD"), "ref: refs/heads/main\n");
        Testing::writeFile(site, QStringLiteral("node_modules/paket/index.js"), "alt\n");
    }

    QByteArray read(const QString &key) const { return Testing::readFile(site + u'/' + key); }
    void write(const QString &key, const QByteArray &bytes) const { Testing::writeFile(site, key, bytes); }

    QTemporaryDir dir;
    QString site;
};

TEST_F(ContentSnapshotTest, RestoresExactlyTheConfirmedChangesOfTheAssistant)
{
    const QString entry = QStringLiteral("src/content/blog/hallo-welt.md");
    const QString kept = QStringLiteral("src/content/blog/ueber-uns.md");
    const QString deleted = QStringLiteral("src/data/authors.json");
    const QString saved = QStringLiteral("src/pages/index.astro");
    const QString image = QStringLiteral("src/content/blog/2024-05-01-erster-beitrag/cover.png");
    const QString created = QStringLiteral("src/content/blog/neu/tief/eintrag.md");
    // The original bytes are read before anything is overwritten, as the comparisons after the
    // restore need them.
    const QByteArray entryBytes = read(entry);
    const QByteArray deletedBytes = read(deleted);
    const QByteArray imageBytes = read(image);

    ContentSnapshot snapshot = ContentSnapshot::capture(site, QString());

    // The assistant's work.
    write(entry, "---\ntitle: Umgeschrieben\n---\n");
    write(kept, "vom Assistenten\n");
    QFile::remove(site + u'/' + deleted);
    write(created, "# Neu\n");
    write(QStringLiteral(".env"), "TOKEN=neu\n");
    write(QStringLiteral("node_modules/paket/index.js"), "neu\n");
    write(QStringLiteral(".git/HEAD"), "ref: refs/heads/andere\n");
    // The image is changed by a single added byte. The snapshot notices this but cannot undo it,
    // so the path shows up among both the modified and the unrestorable files.
    write(image, imageBytes + "x");
    // Meanwhile the application saves a page of the user's own.
    write(saved, "<h1>Vom Nutzer gespeichert</h1>\n");
    // Takes the page's present state into the record, so it no longer counts as a change. The call
    // gets just the path, which is why it has to follow the write.
    snapshot.adopt({saved});

    const ContentSnapshot::Changes changes = snapshot.changes();
    EXPECT_EQ(changes.created, QStringList{created});
    EXPECT_EQ(changes.modified, (QStringList{".env", image, entry, kept}));
    EXPECT_EQ(changes.deleted, QStringList{deleted});
    EXPECT_EQ(changes.unrestorable, QStringList{image});
    // The three lists are merged into one path order, which puts the created "blog/neu/…" between
    // "hallo-welt.md" and "ueber-uns.md". The image appears once despite being in two lists.
    EXPECT_EQ(changes.all(), (QStringList{".env", image, entry, created, kept, deleted}));

    // The user keeps the change to "ueber-uns.md" and discards the rest.
    const QStringList unrestored = snapshot.restore({".env", image, created, entry, deleted});
    // A file that cannot be brought back is returned to the caller and does not stop the others
    // from being restored.
    EXPECT_EQ(unrestored, QStringList{image});
    EXPECT_EQ(read(entry), entryBytes);
    EXPECT_EQ(read(deleted), deletedBytes);
    EXPECT_EQ(read(QStringLiteral(".env")), "TOKEN=alt\n");
    EXPECT_EQ(read(kept), "vom Assistenten\n");
    EXPECT_EQ(read(saved), "<h1>Vom Nutzer gespeichert</h1>\n");
    EXPECT_EQ(read(QStringLiteral("node_modules/paket/index.js")), "neu\n");
    EXPECT_FALSE(QFileInfo::exists(site + u'/' + created));
    // Undoing a created file also removes the folders that came with it, here "tief" and then
    // "neu". The climb ends at "blog", which existed at capture.
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/src/content/blog/neu")));
    EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/src/content/blog")));

    // The record itself is not altered by the restore: a second comparison still reports the
    // change the user kept and the image, and the restored paths have dropped out.
    const ContentSnapshot::Changes after = snapshot.changes();
    EXPECT_EQ(after.modified, (QStringList{image, kept}));
    EXPECT_TRUE(after.created.isEmpty());
    EXPECT_TRUE(after.deleted.isEmpty());
}

TEST_F(ContentSnapshotTest, NewFoldersGoOnlyWhenEmpty)
{
    // The snapshot is limited to one folder, so "src/pages/anderswo.md" below is not reported
    // although it is new.
    ContentSnapshot snapshot = ContentSnapshot::capture(site, QStringLiteral("src/content/blog"));
    write(QStringLiteral("src/content/blog/a/b/neu.md"), "neu\n");
    // Listed as a created file, yet it does not keep its folder alive: "a" goes although this file
    // was not named in the restore.
    write(QStringLiteral("src/content/blog/a/b/.DS_Store"), "x");
    write(QStringLiteral("src/content/blog/c/neu.md"), "neu\n");
    write(QStringLiteral("src/content/blog/c/bleibt.md"), "bleibt\n");
    // An empty folder contains no file to report. It also stays after the restore, since none of
    // the restored paths lies in it.
    QDir(site).mkpath(QStringLiteral("src/content/blog/leer"));
    write(QStringLiteral("src/pages/anderswo.md"), "nicht im Ordner\n");

    const ContentSnapshot::Changes changes = snapshot.changes();
    EXPECT_EQ(changes.created, (QStringList{"src/content/blog/a/b/.DS_Store", "src/content/blog/a/b/neu.md",
                                            "src/content/blog/c/bleibt.md", "src/content/blog/c/neu.md"}));
    // Leaves "bleibt.md" unnamed, which is a real file and therefore holds folder "c" in place.
    snapshot.restore({"src/content/blog/a/b/neu.md", "src/content/blog/c/neu.md"});
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/src/content/blog/a")));
    EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/src/content/blog/c/bleibt.md")));
    EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/src/content/blog/leer")));
    EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/src/pages/anderswo.md")));
}

// A recorded folder the assistant replaced with a link to elsewhere does not
// lead the restore out of the site: nothing is written or trashed there.
TEST_F(ContentSnapshotTest, RestoreStaysInsideTheSite)
{
    const QString outside = dir.path() + QStringLiteral("/draussen");
    // The outside folder has an "a" of its own, so "src/neu/a" still resolves to an existing
    // folder once the link is in place.
    Testing::writeFile(outside, QStringLiteral("a/fremd.md"), "fremd\n");
    ContentSnapshot snapshot = ContentSnapshot::capture(site, QString());
    write(QStringLiteral("src/neu/a/neu.md"), "neu\n");
    // Taken after "neu.md" exists, so that restoring it means writing the file back, not removing
    // it.
    snapshot = ContentSnapshot::capture(site, QString());

    // The folder becomes a link that leads out of the site.
    QDir(site + QStringLiteral("/src/neu")).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, site + QStringLiteral("/src/neu")));
    // A path that leads out of the site raises an error and is not merely returned as unrestored.
    EXPECT_THROW(snapshot.restore({QStringLiteral("src/neu/a/neu.md")}), FileError);
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/a/neu.md")));
    EXPECT_EQ(Testing::readFile(outside + QStringLiteral("/a/fremd.md")), "fremd\n");
}

TEST(ContentSnapshotWalkTest, TextLimitSkippedFoldersAndMissingBase)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The limit for text is inclusive: 2000000 bytes still count as text, one byte more does not.
    // The larger file is listed with its size all the same.
    Testing::writeFile(root, QStringLiteral("grenze.md"), QByteArray(2000000, 'a'));
    Testing::writeFile(root, QStringLiteral("zu-gross.md"), QByteArray(2000001, 'a'));
    // Skipping goes by folders: a plain file called "dist" is listed, whereas the folders
    // node_modules and .astro are skipped at depth too.
    Testing::writeFile(root, QStringLiteral("dist"), "eine Datei namens dist\n");
    Testing::writeFile(root, QStringLiteral("tief/node_modules/x.js"), "x\n");
    Testing::writeFile(root, QStringLiteral("tief/.astro/y.json"), "{}\n");
    // Links are not listed, not even one that points to a recorded file in the same folder.
    QFile::link(root + QStringLiteral("/grenze.md"), root + QStringLiteral("/verweis.md"));

    const auto files = ContentSnapshot::scan(root, QString(), true);
    QStringList keys;
    for (const auto &[key, stored] : files)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"dist", "grenze.md", "zu-gross.md"}));
    EXPECT_TRUE(files.at("grenze.md").isText());
    EXPECT_FALSE(files.at("zu-gross.md").isText());
    EXPECT_EQ(files.at("zu-gross.md").size, 2000001);

    // A folder that does not exist yet gives an empty record and no error, so whatever appears in
    // it later counts as created.
    const ContentSnapshot missing = ContentSnapshot::capture(root, QStringLiteral("spaeter"));
    EXPECT_TRUE(missing.files().empty());
    Testing::writeFile(root, QStringLiteral("spaeter/a.md"), "a\n");
    EXPECT_EQ(missing.changes().created, QStringList{"spaeter/a.md"});

    // A text rewritten with the same bytes is unchanged; a deleted text comes back with its folders.
    const ContentSnapshot snapshot = ContentSnapshot::capture(root, QStringLiteral("spaeter"));
    Testing::writeFile(root, QStringLiteral("spaeter/a.md"), "a\n");
    EXPECT_TRUE(snapshot.changes().isEmpty());
    QDir(root + QStringLiteral("/spaeter")).removeRecursively();
    EXPECT_EQ(snapshot.restore({"spaeter/a.md"}), QStringList());
    EXPECT_EQ(Testing::readFile(root + QStringLiteral("/spaeter/a.md")), "a\n");
}

} // namespace

/*
 * Drives the trash of a SiteModel on copies of the verein site and compares the files on disk with
 * the model's lists, selection, status and error message. All tests but one start from openGit(),
 * since the trash does nothing in a plain folder. Entries reach the trash through the model or are
 * written there by hand, and reloadEntries() then brings them into the lists. Moving, restoring
 * and purging act on the selected entry, while emptying takes the whole trash.
 */
#include "Model/SiteModel.h"
#include "Model/Document/FileLocks.h"
#include "Model/Lists/SiteTrash.h"
#include "SiteFixture.h"
#include "Support/TextFiles.h"

#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::writeText;

namespace {

// Ends in a slash so that a project path can follow directly. An entry keeps its full path below
// it, and the joined path is also its path in the model's trash list.
const QString trash = ".ravelsund/papierkorb/";

// A folder whose items cannot be removed while it lives: read-only for a
// plain user, immutable for root (where the file system allows it).
class Undeletable
{
public:
    explicit Undeletable(QString folder) : m_folder(std::move(folder))
    {
        // Root passes permission checks, so a missing write bit would not hold it back. execute()
        // returns a negative number when chattr cannot be started, so that case counts as not
        // locked too. The read and execute bits stay, so the files inside can still be read.
        if (::geteuid() == 0)
            m_locked = QProcess::execute("chattr", {"+i", m_folder}) == 0;
        else
            m_locked = QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Must run before the fixture's folder is removed, since the files inside could not be deleted
    // either.
    ~Undeletable()
    {
        if (::geteuid() == 0)
            QProcess::execute("chattr", {"-i", m_folder});
        else
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool locked() const { return m_locked; }

private:
    QString m_folder;
    bool m_locked = false;
};

class SiteModelTrash : public Testing::SiteFixture
{
protected:
    // The verein site opened as a Git working copy.
    std::shared_ptr<SiteModel> openGit()
    {
        m_site = copySite("verein");
        auto model = makeModel();
        openSite(*model, m_site);
        // The mode is set on the open site, so the lists are read once more and the tests start
        // from lists made in Git mode.
        model->setMode(SiteMode::Git);
        awaitTask(model->reloadEntries());
        return model;
    }

    // The sidebar item comes first because changing it clears the selected entry. Returns void, as
    // ASSERT_TRUE needs inside a function.
    void select(SiteModel &model, SidebarItem item, const QString &path)
    {
        model.setSidebarSelection(item);
        model.setSelectedEntry(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadedText().size() > 0; }, 10000));
    }

    // A missing collection and one without entries both give an empty list.
    static QStringList listed(const SiteModel &model, const QString &collection)
    {
        QStringList result;
        const auto list = model.entries().find(collection);
        if (list != model.entries().end()) {
            for (const EntryRef &entry : list->second)
                result << entry.relativePath;
        }
        return result;
    }

    bool exists(const QString &path) const { return QFileInfo::exists(m_site + "/" + path); }

    QString m_site;
};

TEST_F(SiteModelTrash, APlainFolderHasNoProjectTrash)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    // Without a file in the trash, emptying, restoring and purging would have nothing to spare,
    // and the checks below would pass for the wrong reason.
    writeText(site + "/" + trash + "src/content/news/alt.md", "---\ntitle: Alt\n---\n");
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry("src/content/news/eintrag-1.md");
    // A marker: an action that did its work would replace it with its own report.
    model->setStatus("vorher");
    awaitTask(model->trash()->trashSelectedEntry());
    awaitTask(model->trash()->emptyTrash());
    model->setSidebarSelection(SidebarItem::trash());
    model->setSelectedEntry(trash + "src/content/news/alt.md");
    awaitTask(model->trash()->restoreSelectedEntry());
    awaitTask(model->trash()->purgeSelectedEntry());

    EXPECT_TRUE(QFileInfo::exists(site + "/src/content/news/eintrag-1.md"));
    EXPECT_TRUE(QFileInfo::exists(site + "/" + trash + "src/content/news/alt.md"));
    EXPECT_EQ(model->selectedEntry(), trash + "src/content/news/alt.md");
    EXPECT_EQ(model->status(), "vorher");
    EXPECT_FALSE(model->entries().count(SiteModel::trashCollection()));
}

TEST_F(SiteModelTrash, MovesAnEntryWithItsFolderAndBackAgain)
{
    auto model = openGit();
    const QString entry = "src/content/news/reise/index.md";
    // The entry is an index.md, so its folder is the unit that moves; the picture shows that files
    // beside the entry go along.
    writeText(m_site + "/src/content/news/reise/bild.jpg", "jpg");
    select(*model, SidebarItem::collection("news"), entry);
    // Unsaved edits go with the file instead of pointing at a file that is gone.
    model->setBody("Geändert, nicht gesichert");
    ASSERT_TRUE(model->hasChanges());

    awaitTask(model->trash()->trashSelectedEntry());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_FALSE(exists("src/content/news/reise"));
    EXPECT_TRUE(exists(trash + "src/content/news/reise/bild.jpg"));
    EXPECT_EQ(model->status(), "In den Papierkorb gelegt: " + entry
                                   + " · geht mit „Veröffentlichen“ offline, bleibt wiederherstellbar");
    EXPECT_FALSE(model->selectedEntry());
    EXPECT_FALSE(model->hasChanges());
    EXPECT_EQ(listed(*model, SiteModel::trashCollection()), QStringList{trash + entry});
    EXPECT_FALSE(listed(*model, "news").contains(entry));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));

    // What deleting it for good would remove: its folder's files by name.
    writeText(m_site + "/" + trash + "src/content/news/reise/Z.png", "png");
    writeText(m_site + "/" + trash + "src/content/news/reise/.versteckt/a", "x");
    select(*model, SidebarItem::trash(), trash + entry);
    // Names come without their folder, so .versteckt/a is listed as a, and hidden folders are
    // included. Capitals come first: Z (90) sorts before a (97).
    EXPECT_EQ(model->trash()->purgeDuvadid(), (QStringList{"Z.png", "a", "bild.jpg", "index.md"}));

    awaitTask(model->trash()->restoreSelectedEntry());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_TRUE(exists("src/content/news/reise/Z.png"));
    EXPECT_EQ(model->status(), "Wiederhergestellt: " + entry);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));
    EXPECT_EQ(model->selectedEntry(), entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedText().contains("Eine Reise"); }, 10000));
    EXPECT_TRUE(listed(*model, SiteModel::trashCollection()).isEmpty());
}

TEST_F(SiteModelTrash, AMoveThatWaitedUntilAnotherSiteOpenedLeavesBothSitesAlone)
{
    auto model = openGit();
    const QString entry = "src/content/news/reise/index.md";
    select(*model, SidebarItem::collection("news"), entry);
    model->setBody("Geändert");
    // The save the move waits for waits itself: another write of the file
    // holds its turn.
    std::optional<FileLocks::Lock> held = awaitTask(model->fileLocks().lock(entry));
    // A QCoro task starts running when it is called, so both are under way here: the save queues
    // behind the held lock and the move behind the save. Leaving them unawaited keeps both hanging
    // while the site changes.
    QCoro::Task<> saving = model->save();
    QCoro::Task<> trashing = model->trash()->trashSelectedEntry();

    // Meanwhile the window opens a second site of the same theme, with the
    // same entry, and selects it.
    const QString second = QDir(m_folder.path()).filePath("zweite/verein");
    QDir().mkpath(second);
    ASSERT_TRUE(Testing::copyFixtureSite("verein", second, false));
    QDir().mkpath(second + "/.astro/collections");
    const QDir schemas(m_site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), second + "/.astro/collections/" + file);
    openSite(*model, second);
    model->setMode(SiteMode::Git);
    awaitTask(model->reloadEntries());
    select(*model, SidebarItem::collection("news"), entry);
    // Taken after the second site has settled, so a late report from the first site's save or move
    // would show as a difference.
    const QString status = model->status();

    // From here the save can write and the move goes on, now with another site in the window. Both
    // tasks are awaited, and finishRunningTasks() gives running tasks up to ten seconds, before
    // the files are read.
    held.reset();
    awaitTask(std::move(saving));
    awaitTask(std::move(trashing));
    SiteModel::finishRunningTasks(std::chrono::seconds(10));

    // The edits went into their own site's file; nothing moved there once
    // the site was no longer shown, and the second site keeps its entry.
    EXPECT_TRUE(Testing::readText(m_site + "/" + entry).contains("Geändert"));
    EXPECT_TRUE(exists(entry));
    EXPECT_FALSE(exists(trash + entry));
    EXPECT_TRUE(QFileInfo::exists(second + "/" + entry));
    EXPECT_FALSE(Testing::readText(second + "/" + entry).contains("Geändert"));
    EXPECT_EQ(model->selectedEntry(), entry);
    EXPECT_EQ(model->status(), status);
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_TRUE(listed(*model, "news").contains(entry));
}

TEST_F(SiteModelTrash, AnOccupiedPlaceStopsTheMove)
{
    auto model = openGit();
    const QString entry = "src/content/news/eintrag-1.md";
    // A different file holds the target before the move. The reload puts it in the trash list,
    // where the second half of the test selects it.
    writeText(m_site + "/" + trash + entry, "---\ntitle: Schon da\n---\n");
    awaitTask(model->reloadEntries());
    select(*model, SidebarItem::collection("news"), entry);
    awaitTask(model->trash()->trashSelectedEntry());
    EXPECT_EQ(model->errorMessage(),
              "Konnte nicht in den Papierkorb legen: Unter " + trash + entry + " liegt schon etwas");
    EXPECT_TRUE(exists(entry));
    EXPECT_EQ(model->selectedEntry(), entry);

    // Restoring onto an existing file fails the same way.
    model->setErrorMessage(std::nullopt);
    select(*model, SidebarItem::trash(), trash + entry);
    // For an entry that is no index file the list is the entry itself with its full path, not the
    // bare names a folder gives.
    EXPECT_EQ(model->trash()->purgeDuvadid(), QStringList{trash + entry});
    awaitTask(model->trash()->restoreSelectedEntry());
    EXPECT_EQ(model->errorMessage(), "Wiederherstellen fehlgeschlagen: Unter " + entry + " liegt schon etwas");
    EXPECT_TRUE(exists(trash + entry));

    // A shared data file never goes as a whole for one of its entries.
    model->setErrorMessage(std::nullopt);
    model->setSidebarSelection(SidebarItem::collection("team"));
    // The part after # picks one entry inside the JSON file, so moving the file would take the
    // other entries with it.
    model->setSelectedEntry("src/data/team.json#zora");
    awaitTask(model->trash()->trashSelectedEntry());
    EXPECT_TRUE(model->errorMessage());
    EXPECT_TRUE(exists("src/data/team.json"));
}

TEST_F(SiteModelTrash, PurgesForGood)
{
    auto model = openGit();
    select(*model, SidebarItem::collection("news"), "src/content/news/eintrag-2.md");
    awaitTask(model->trash()->trashSelectedEntry());
    select(*model, SidebarItem::trash(), trash + "src/content/news/eintrag-2.md");
    awaitTask(model->trash()->purgeSelectedEntry());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_FALSE(exists(trash + "src/content/news/eintrag-2.md"));
    // Purging also removes the parent folders it leaves empty: news and content held nothing else.
    EXPECT_FALSE(exists(trash + "src/content"));
    EXPECT_EQ(model->status(), "Endgültig gelöscht: " + trash
                                   + "src/content/news/eintrag-2.md · wird mit „Veröffentlichen“ für alle entfernt");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::trash());
    EXPECT_FALSE(model->selectedEntry());
    EXPECT_TRUE(listed(*model, SiteModel::trashCollection()).isEmpty());

    // Emptying an empty trash reports no entries.
    model->setSelectedEntry("src/content/news/eintrag-1.md");
    awaitTask(model->trash()->emptyTrash());
    EXPECT_EQ(model->status(), "Papierkorb geleert: 0 Einträge · wird mit „Veröffentlichen“ für alle entfernt");
    // A successful emptying clears the selection even when nothing was removed and the entry is
    // not in the trash; a failed one keeps it, as the last test shows.
    EXPECT_FALSE(model->selectedEntry());
}

TEST_F(SiteModelTrash, EmptiesEachUnitOnce)
{
    auto model = openGit();
    // The folder of an index entry holds a second entry file: purging the
    // index entry takes it along, and it is not purged a second time.
    writeText(m_site + "/" + trash + "src/content/news/fahrt/index.md", "---\ntitle: Fahrt\n---\n");
    writeText(m_site + "/" + trash + "src/content/news/fahrt/zusatz.md", "---\ntitle: Zusatz\n---\n");
    writeText(m_site + "/" + trash + "src/content/news/alt.md", "---\ntitle: Alt\n---\n");
    awaitTask(model->reloadEntries());
    ASSERT_EQ(listed(*model, SiteModel::trashCollection()).size(), 3);

    awaitTask(model->trash()->emptyTrash());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    // The status counts entries, so it says 3, although there were two units to remove: the folder
    // fahrt with index.md and zusatz.md, and the single file alt.md.
    EXPECT_EQ(model->status(), "Papierkorb geleert: 3 Einträge · wird mit „Veröffentlichen“ für alle entfernt");
    EXPECT_TRUE(QDir(m_site + "/" + trash).isEmpty());
    EXPECT_TRUE(listed(*model, SiteModel::trashCollection()).isEmpty());
}

TEST_F(SiteModelTrash, EmptyingStopsAtTheFirstFailure)
{
    auto model = openGit();
    writeText(m_site + "/" + trash + "src/content/news/a.md", "---\ntitle: A\n---\n");
    writeText(m_site + "/" + trash + "src/content/news/fest/x.md", "---\ntitle: X\n---\n");
    writeText(m_site + "/" + trash + "src/content/news/z.md", "---\ntitle: Z\n---\n");
    awaitTask(model->reloadEntries());
    // Comes after the files are written, since nothing can be created in the folder from now on.
    // Removing x.md needs write access to the folder around it, not to the file, and that is what
    // makes the purge fail.
    Undeletable lock(m_site + "/" + trash + "src/content/news/fest");
    if (!lock.locked())
        GTEST_SKIP() << "no folder here can be made undeletable";
    select(*model, SidebarItem::collection("news"), "src/content/news/eintrag-1.md");
    model->setStatus("vorher");

    awaitTask(model->trash()->emptyTrash());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Papierkorb leeren fehlgeschlagen: „" + trash
                                                  + "src/content/news/fest/x.md“ ließ sich nicht löschen"))
        << model->errorMessage()->toStdString();
    // The emptying follows the list order a.md, fest/x.md, z.md: the first is gone and is not
    // brought back, the second fails and the third is never reached.
    EXPECT_FALSE(exists(trash + "src/content/news/a.md"));
    EXPECT_TRUE(exists(trash + "src/content/news/z.md"));
    EXPECT_EQ(model->status(), "vorher");
    EXPECT_EQ(model->selectedEntry(), "src/content/news/eintrag-1.md");
    // The lists show what is gone.
    EXPECT_EQ(listed(*model, SiteModel::trashCollection()),
              (QStringList{trash + "src/content/news/fest/x.md", trash + "src/content/news/z.md"}));
}

} // namespace

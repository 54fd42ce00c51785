/*
 * Checks what a save does to the files of a site: it rewrites just the changed lines, keeps a
 * backup of the version before the first overwrite, and reports in the status line or the error
 * message. The tests drive the model through selection, draft and save(), and then read the files
 * back from disk. Further tests count changed lines, take over or discard an older work copy
 * through backups(), and kill a child process while it is writing. Order matters: text to be
 * compared is read before the save that changes it.
 */
#include "Foundation/SiteFiles.h"
#include "Git/LineChanges.h"
#include "Model/SiteModel.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Document/SiteBackups.h"
#include "Model/Preview/TrialBuild.h"
#include "SiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Support/TextFiles.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <clocale>
#include <csignal>
#include <string>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

class SiteModelSaving : public Testing::SiteFixture
{
protected:
    // Returns once the file's text and values have arrived in the editor; a draft set earlier than
    // that could be overwritten by the load. The ASSERT leaves just this helper, so after a
    // timeout the calling test goes on.
    void select(SiteModel &model, const QString &id)
    {
        model.setSelectedEntry(id);
        const QString text = readText(model.fileURL(id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadedText() == text && model.draft() == model.loadedData(); }, 10000));
    }
    // setDraft takes the whole set of fields, so the current draft is copied and one field
    // replaced; passing the field alone would drop the others.
    void change(SiteModel &model, const QString &field, const JSONValue &value)
    {
        JSONValue::Object draft = model.draft();
        draft[field] = value;
        model.setDraft(draft);
    }
};

TEST_F(SiteModelSaving, AFieldChangeRewritesOnlyItsLineAndBacksUpOnce)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const QString path = "src/content/news/eintrag-10.md";
    const QString before = readText(site + "/" + path);
    select(*model, path);

    change(*model, "title", JSONValue("Eintrag zehn"));
    EXPECT_TRUE(model->hasChanges());
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    // The status gives the number of changed lines, then the changed field with the way it was
    // written.
    EXPECT_EQ(model->status(), "Gespeichert · 1 Zeile geändert · title: cst");
    QString expected = before;
    // The whole file is compared, so any other line that the save reformats fails the test.
    expected.replace("title: Eintrag 10", "title: Eintrag zehn");
    EXPECT_EQ(readText(site + "/" + path), expected);
    EXPECT_FALSE(model->hasChanges());
    EXPECT_TRUE(model->git()->ownWrites().contains(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles(*model, "news").contains("Eintrag zehn"); }, 5000));

    // The version before the first overwrite is in the backup, once.
    const QString backup = *model->backups()->backupRoot() + "/" + path;
    EXPECT_EQ(readText(backup), before);
    change(*model, "title", JSONValue("Eintrag elf"));
    awaitTask(model->save());
    // The second save finds a backup and leaves it, so it still holds Eintrag 10 and not Eintrag
    // zehn.
    EXPECT_EQ(readText(backup), before);
    EXPECT_EQ(model->backups()->backedUp(), QSet<QString>{path});

    // The body alone: no note.
    model->setBody(model->body() + "Mehr.\n");
    awaitTask(model->save());
    EXPECT_EQ(model->status(), "Gespeichert · 1 Zeile geändert");

    // A removed field is taken out of the front matter.
    JSONValue::Object draft = model->draft();
    draft.erase("date");
    model->setDraft(draft);
    awaitTask(model->save());
    EXPECT_FALSE(readText(site + "/" + path).contains("date:"));
    EXPECT_TRUE(model->status().endsWith("date: remove")) << model->status().toStdString();
}

// The users' desktops are German, where numbers are written with a decimal
// comma: what the lists read and what a save writes back must not follow
// that. (The suite runs a second time under a German locale as well.)
TEST_F(SiteModelSaving, NumbersKeepTheirFractionsUnderAGermanLocale)
{
    struct Locale
    {
        // Copied into a string because a later setlocale call may overwrite the text the returned
        // pointer leads to. The object is made before the change, and its destructor puts the old
        // locale back also when the test is skipped or stops early; the locale belongs to the
        // whole process.
        std::string before = std::setlocale(LC_ALL, nullptr);
        ~Locale() { std::setlocale(LC_ALL, before.c_str()); }
    } restore;
    // The same locale is spelled differently from system to system; a null result means this
    // spelling is not installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale here (.ci/run generates one)";

    const QString site = copySite("verein");
    const QString path = "src/content/news/zahlen.md";
    // The numbers are spelled in ways a locale or a rewrite would spoil: with a comma as decimal
    // sign, strtod reads 4.5 as 4, and writing .5 or 1.5e3 anew could give other text.
    const QString text = "---\ntitle: Zahlen\ndate: 2024-01-11\nrating: 4.5\nhalf: .5\nkilo: 1.5e3\n"
                         "seo:\n  title: Hallo\n  priority: 0.8\n---\nText.\n";
    writeText(site + "/" + path, text);
    auto model = makeModel();
    openSite(*model, site);
    select(*model, path);
    EXPECT_EQ(model->draft().at("rating"), JSONValue(4.5));
    EXPECT_EQ(model->draft().at("half"), JSONValue(0.5));
    EXPECT_EQ(model->draft().at("kilo"), JSONValue(1500.0));

    change(*model, "title", JSONValue("Zahlen neu"));
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    QString expected = text;
    expected.replace("title: Zahlen\n", "title: Zahlen neu\n");
    EXPECT_EQ(readText(site + "/" + path), expected);
}

TEST_F(SiteModelSaving, WritesDataEntriesAndDocumentsInTheirFiles)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const QString team = site + "/src/data/team.json";
    const QString before = readText(team);

    select(*model, "src/data/team.json#anton");
    change(*model, "rolle", JSONValue("Schriftführung"));
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_TRUE(model->status().endsWith(" · Datendatei")) << model->status().toStdString();
    const QString after = readText(team);
    EXPECT_TRUE(after.contains("Schriftführung"));
    // The other entries stay as they were.
    EXPECT_TRUE(after.contains(R"({ "id": "zora", "name": "Zora Quast", "rolle": "Vorsitz" })"));
    EXPECT_TRUE(after.contains(R"({ "id": "mia#2", "name": "Mia Sand", "rolle": "Kasse" })"));
    EXPECT_EQ(model->loadedText(), after);
    EXPECT_TRUE(model->backups()->backedUp().contains("src/data/team.json"));
    EXPECT_EQ(readText(*model->backups()->backupRoot() + "/src/data/team.json"), before);

    select(*model, "src/content/orte/rathaus.yaml");
    change(*model, "plz", JSONValue("10115"));
    awaitTask(model->save());
    EXPECT_TRUE(model->status().endsWith(" · YAML")) << model->status().toStdString();
    // The value is a string of digits; without the quotes YAML would read it back as a number.
    EXPECT_EQ(readText(site + "/src/content/orte/rathaus.yaml"), "name: Rathaus\nplz: \"10115\"\n");

    // TOML is only read.
    select(*model, "src/content/orte/bootshaus.toml");
    const QString toml = readText(site + "/src/content/orte/bootshaus.toml");
    change(*model, "plz", JSONValue("1"));
    awaitTask(model->save());
    EXPECT_EQ(model->errorMessage(), "TOML kann die App nur lesen, nicht schreiben. Bitte in einem Texteditor ändern.");
    EXPECT_EQ(readText(site + "/src/content/orte/bootshaus.toml"), toml);
}

TEST_F(SiteModelSaving, FailuresLeaveTheEditsPendingAndFailedBackupsVisible)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const QString path = "src/content/news/eintrag-1.md";
    select(*model, path);

    // Unchanged: nothing written, no status.
    model->setStatus("vorher");
    awaitTask(model->save());
    EXPECT_EQ(model->status(), "vorher");
    EXPECT_TRUE(model->backups()->backedUp().isEmpty());

    // The backup folder cannot be made: the save still writes and says so.
    const QString blocked = m_folder.filePath("blockiert");
    writeText(blocked, "eine Datei, kein Ordner");
    // The parent of this backup folder is a regular file, so creating the folder has to fail, even
    // for a user with full rights.
    model->backups()->setBackupRoot(blocked + "/sicherung");
    change(*model, "title", JSONValue("Eins"));
    awaitTask(model->save());
    EXPECT_TRUE(readText(site + "/" + path).contains("title: Eins"));
    EXPECT_TRUE(model->status().startsWith("Gespeichert · 1 Zeile geändert · title: cst · Sicherung von " + path
                                           + " fehlgeschlagen: "))
        << model->status().toStdString();
    // A failed attempt must not count as backed up, or the set would claim a copy that does not
    // exist.
    EXPECT_FALSE(model->backups()->backedUp().contains(path));

    // The file was deleted meanwhile: the save asks whether to write it
    // anew; dismissed, nothing is created.
    QFile::remove(site + "/" + path);
    change(*model, "title", JSONValue("Weg"));
    {
        // No answers are set, which counts as dismissing the question. The block ends the
        // presenter's life right after the check.
        RecordingDialogPresenter presenter;
        awaitTask(model->save());
        EXPECT_EQ(presenter.requests.size(), 1);
    }
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(QFileInfo::exists(site + "/" + path));
    EXPECT_TRUE(model->hasChanges());

    model->revert();
    EXPECT_FALSE(model->hasChanges());
}

// After a save the lists are renewed from the saved file alone; they must be
// what reading every entry again gives.
TEST_F(SiteModelSaving, TheListsAfterASaveAreThoseOfAFullReload)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const auto expectSameAsReload = [&](const char *step) {
        // The lists are copied before the reload, since the reload replaces them in the model; the
        // step name tells which save a difference belongs to.
        const SiteModel::EntryLists entries = model->entries();
        const SiteModel::PathLists backlinks = model->backlinks();
        const TrialBuild::EntryURLs urls = model->trialBuild()->entryURLsByFile();
        const std::vector<MenuRef> menus = model->menus();
        awaitTask(model->reloadEntries());
        EXPECT_TRUE(entries == model->entries()) << step;
        EXPECT_EQ(backlinks, model->backlinks()) << step;
        EXPECT_EQ(urls, model->trialBuild()->entryURLsByFile()) << step;
        EXPECT_TRUE(menus == model->menus()) << step;
    };

    // A new title moves the entry in the list; a new link adds a back-link.
    model->setSidebarSelection(SidebarItem::collection("news"));
    select(*model, "src/content/news/eintrag-1.md");
    change(*model, "title", JSONValue("Zwölf"));
    model->setBody(model->body() + "\nSiehe [Tipps](/news/c-sharp/).\n");
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(titles(*model, "news").last(), "Zwölf");
    // The link was written with a slash at the end, the back-links are kept under the address
    // without it.
    EXPECT_TRUE(model->backlinks().at("/news/c-sharp").contains("src/content/news/eintrag-1.md"));
    expectSameAsReload("title and link");

    // A new slug moves the entry's address; the entry linking to the old
    // one is named in the notice.
    select(*model, "src/content/news/c#-tipps.md");
    change(*model, "slug", JSONValue("cis"));
    awaitTask(model->save());
    // Here a message is expected although the save worked: at least eintrag-1.md, changed above,
    // still links to the old address.
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Die Adresse ist jetzt /news/cis/. Auf die alte Adresse "
                                                  "/news/c-sharp/ verlinken noch:"))
        << model->errorMessage()->toStdString();
    // Cleared so that the check after the next save does not see this notice.
    model->setErrorMessage(std::nullopt);
    EXPECT_EQ(model->trialBuild()->entryURLsByFile().value("src/content/news/c#-tipps.md"), "/news/cis/");
    EXPECT_EQ(model->selectedEntryURL(), "/news/cis/");
    expectSameAsReload("slug");

    // An entry of a shared data file renews its file's collection.
    model->setSidebarSelection(SidebarItem::collection("menus"));
    select(*model, "src/data/menus.json#main");
    change(*model, "title", JSONValue("Oben"));
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(titles(*model, "menus"), QStringList{"Oben"});
    EXPECT_EQ(model->menus().front().title, "Oben");
    expectSameAsReload("data entry");
}

TEST(SiteModelChangedLines, CountsTheLinesThatDiffer)
{
    EXPECT_EQ(LineChanges::count("a\nb", "a\nc"), 1);
    // The final line break starts an empty last line, so one line is added.
    EXPECT_EQ(LineChanges::count("a", "a\n"), 1);
    EXPECT_EQ(LineChanges::count("", ""), 0);
    // A line taken out or put in counts once, not every line after it.
    EXPECT_EQ(LineChanges::count("a\nb\nc\nd", "b\nc\nd"), 1);
    QString big;
    for (int i = 0; i < 3000; ++i)
        big += QString("Zeile %1 mit etwas Text, damit die Datei groß wird.\n").arg(i);
    QString inserted = big;
    inserted.insert(0, "import Bild from './bild.png';\n");
    EXPECT_EQ(LineChanges::count(big, inserted), 1);
    // Three changed lines apart from each other, and one line replaced by two.
    QString three = big;
    // The space after each number keeps the match to one line: Zeile 10 without it would also hit
    // Zeile 100 and Zeile 1000.
    three.replace("Zeile 10 ", "Zeile zehn ").replace("Zeile 1500 ", "Zeile X ").replace("Zeile 2999 ", "Ende ");
    EXPECT_EQ(LineChanges::count(big, three), 3);
    QString split = big;
    split.replace("Zeile 7 mit etwas Text,", "Zeile 7 mit\netwas Text,");
    // One line out and two in count as the larger side, 2, not as 3.
    EXPECT_EQ(LineChanges::count(big, split), 2);
}

TEST_F(SiteModelSaving, TakesTheOldWorkCopyOver)
{
    RecordingWorkspace workspace;
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const QString copy = *model->backups()->workCopyLocation();
    // Two digits, neu-01 to neu-15, keep the names in numerical order when sorted as text.
    for (int i = 1; i <= 15; ++i)
        writeText(copy + QString("/src/content/news/neu-%1.md").arg(i, 2, 10, QChar('0')), QString("---\ntitle: Neu %1\n---\n").arg(i));
    writeText(copy + "/src/content/news/eintrag-10.md", "---\ntitle: Aus der Arbeitskopie\n---\n");
    writeText(copy + "/.versteckt", "x");
    writeText(copy + "/.git/config", "x");
    const QString replaced = readText(site + "/src/content/news/eintrag-10.md");

    // Fifteen new files and the replaced one; .versteckt and .git/config are not counted.
    EXPECT_EQ(model->backups()->workCopyFiles().size(), 16);
    const QString message = model->backups()->workCopyMessage();
    EXPECT_TRUE(message.startsWith("Ravelsund speichert jetzt direkt im Ordner der Website. Aus früheren Sitzungen "
                                   "liegen noch 16 Dateien in einer Arbeitskopie daneben:\nsrc/content/news/eintrag-10.md\n"));
    EXPECT_TRUE(message.contains("\n…\n\nÜbernehmen schreibt sie"));
    // Twelve of the 16 names are listed: one break after the opening sentences, eleven between the
    // names, one before the ellipsis and two before the last paragraph, 15 in all.
    EXPECT_EQ(message.count('\n'), 1 + 11 + 1 + 2);

    awaitTask(model->backups()->resolveWorkCopy(true));
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(model->status(), "Arbeitskopie übernommen");
    EXPECT_FALSE(model->backups()->pendingWorkCopy());
    EXPECT_EQ(readText(site + "/src/content/news/eintrag-10.md"), "---\ntitle: Aus der Arbeitskopie\n---\n");
    EXPECT_EQ(readText(*model->backups()->backupRoot() + "/src/content/news/eintrag-10.md"), replaced);
    EXPECT_TRUE(titles(*model, "news").contains("Neu 15"));
    // The leftovers (hidden files) go to the desktop's trash.
    EXPECT_EQ(workspace.trashed, QStringList{copy});
}

TEST_F(SiteModelSaving, AFileWhoseBackupFailedIsNotReplaced)
{
    RecordingWorkspace workspace;
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const QString copy = *model->backups()->workCopyLocation();
    writeText(copy + "/src/content/news/eintrag-10.md", "---\ntitle: Neu\n---\n");
    const QString blocked = m_folder.filePath("blockiert");
    writeText(blocked, "x");
    model->backups()->setBackupRoot(blocked + "/sicherung");
    const QString before = readText(site + "/src/content/news/eintrag-10.md");

    awaitTask(model->backups()->resolveWorkCopy(true));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains(site + "/src/content/news/eintrag-10.md ließ sich nicht übernehmen: "))
        << model->errorMessage()->toStdString();
    EXPECT_EQ(readText(site + "/src/content/news/eintrag-10.md"), before);
    // The work copy keeps the file and does not go to the trash, since it now holds the one copy
    // of the new text.
    EXPECT_TRUE(QFileInfo::exists(copy + "/src/content/news/eintrag-10.md"));
    EXPECT_TRUE(workspace.trashed.isEmpty());

    // Discarding a work copy the trash refuses names it.
    workspace.trashFailure = "kein Papierkorb";
    // The message of the failed takeover is removed first, so the next check sees what discarding
    // reports.
    model->setErrorMessage(std::nullopt);
    awaitTask(model->backups()->resolveWorkCopy(false));
    EXPECT_EQ(model->errorMessage(), "Arbeitskopie ließ sich nicht in den Papierkorb legen: kein Papierkorb (" + copy + ")");
}

// The child process of the next test: writes two large texts in turn, for
// ever, until it is killed.
TEST(SiteModelAtomicWriteChild, WritesUntilKilled)
{
    // The variable tells the child from a normal run. Without it this test has to be skipped,
    // because the loop below does not end by itself.
    const QString target = qEnvironmentVariable("RAVELSUND_ATOMIC_WRITE_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "runs only as the child of AtomicWrite";
    const QString a = QString("alt\n").repeated(200000);
    const QString b = QString("neu!\n").repeated(200000);
    const QFileInfo file(target);
    // Round 0 writes b, since the parent has already put a into the file; after that the two take
    // turns.
    for (int i = 0;; ++i)
        SiteFiles::writeInside(file.path(), file.fileName(), (i % 2 ? a : b).toUtf8());
}

TEST(SiteModelAtomicWrite, AKilledWriteLeavesTheOldOrTheNewText)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("eintrag.md");
    // 800,000 and 1,000,000 bytes: large enough that a kill can fall inside a write, and of
    // different lengths, so a cut or mixed text equals neither.
    const QString a = QString("alt\n").repeated(200000);
    const QString b = QString("neu!\n").repeated(200000);
    // Written beforehand so that a child killed before its first write still leaves one of the two
    // texts.
    writeText(target, a);
    for (int round = 0; round < 25; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("RAVELSUND_ATOMIC_WRITE_TARGET", target);
        child.setProcessEnvironment(environment);
        // The child is this same test program, with a filter that selects just the endless test.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SiteModelAtomicWriteChild.WritesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        // Waits 150 to 449 ms, so the kill meets the child at a varying point of its start or its
        // writing. SIGKILL cannot be caught, so no cleanup in the child can help.
        QThread::msleep(150 + QRandomGenerator::global()->bounded(300));
        ::kill(pid_t(child.processId()), SIGKILL);
        // The file is read after the child has ended, when it can no longer write to it.
        child.waitForFinished();
        const QString text = readText(target);
        EXPECT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " characters";
    }
}

} // namespace

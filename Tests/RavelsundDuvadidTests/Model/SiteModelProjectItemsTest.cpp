/*
 * Runs the model's operations on project files (open, save, create, rename, delete) against a
 * copied site on disk and compares files, selection, status and error message afterwards. The
 * operations are coroutines, driven to their end with awaitTask before results are read; files a
 * test adds by itself are brought in with updateProjectTree. A recorder stands in for the desktop,
 * so a deletion is noted but moves nothing, except in the one test that uses the real trash. A
 * deletion adds its warning to a message already standing, which is why tests clear the message
 * between steps.
 */
#include "Model/SiteModel.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "ProjectModel/ProjectFiles.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Document/FileLocks.h"
#include "Model/Document/SiteBackups.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Support/OpenSiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Support/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

// Between head and tail stands one bullet line per file; the tests put the whole message together
// from these parts and compare it word for word.
const QString warningHead =
    "Nicht vergessen: Diese Dateien nennen den alten Namen noch und brechen sonst den Build:\n\n";
const QString warningTail = "\n\nDie Suche ist eine Heuristik (Dateiname im Text); Treffer in Kommentaren zählen mit.";

// The blog site with a few project files of its own: a component a layout
// imports, a stylesheet and a secret the .gitignore names.
class SiteModelProjectItems : public Testing::OpenSiteFixture
{
protected:
    // The extra files are written before openCopy, so the site is opened with them already in
    // place. The base SetUp has to run first, since copySite and the model come from the fixture.
    void SetUp() override
    {
        OpenSiteFixture::SetUp();
        m_site = copySite("blog");
        writeText(m_site + "/src/components/Card.astro", "---\n---\n<article><slot /></article>\n");
        // The layout names Card.astro both in its folder and by its file name. That one line
        // produces the warnings the rename and delete tests expect.
        writeText(m_site + "/src/layouts/Layout.astro",
                  "---\nimport Card from '../components/Card.astro';\n---\n<Card><slot /></Card>\n");
        // Later tests compare with exactly this text to tell an untouched or backed-up stylesheet
        // from an edited one.
        writeText(m_site + "/src/styles/global.css", "body { margin: 0; }\n");
        writeText(m_site + "/.env", "GEHEIM=1\n");
        writeText(m_site + "/.gitignore", readText(m_site + "/.gitignore") + ".env\n");
        openCopy();
    }

    // Opens a project file the way the file list does.
    void open(const QString &path)
    {
        m_model->showProjectFile(path);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the wrong file open.
        ASSERT_EQ(m_model->selectedFile(), path);
    }

    // Leaves the file open with unsaved edits: the whole text is replaced in the model, and the
    // disk keeps the old one until a save.
    void edit(const QString &path, const QString &text)
    {
        open(path);
        m_model->setFileText(text);
    }

    RecordingWorkspace m_workspace;
};

TEST_F(SiteModelProjectItems, LoadingTellsTextFromEverythingElse)
{
    // With 6 bytes in front and 2 behind, the file has 3,000,008 bytes. It is plain ASCII and
    // well-formed JSON, so nothing but its size can make it count as binary.
    QByteArray big(3'000'000, 'a');
    big.prepend("{\"x\":\"");
    big.append("\"}");
    struct Case
    {
        const char *path;
        QByteArray bytes;
        bool binary;
    };
    // The last case has a text extension but bytes that are not valid UTF-8. Its literal is split
    // after \xdf because the hex escape would otherwise take the following e as one more digit.
    const std::vector<Case> cases{
        {"daten/gross.json", big, true},               // text extension, too large
        {"LIZENZ", "Alle Rechte vorbehalten.\n", false}, // no extension, UTF-8
        {"public/bild.png", "nur Text\n", true},         // never text
        {"src/kaputt.md", QByteArray("Gr\xfc\xdf" "e\n"), true},
    };
    for (const Case &c : cases) {
        QDir().mkpath(QFileInfo(m_site + "/" + c.path).path());
        QFile file(m_site + "/" + c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
    }
    // All files are on disk before this single refresh; each QFile has closed at the end of its
    // loop pass, so its bytes are written out.
    awaitTask(m_model->project()->updateProjectTree());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        open(c.path);
        EXPECT_EQ(m_model->project()->fileIsBinary(), c.binary);
        // None of the files is empty, so an empty text here means the content was held back. That
        // is no error, as the next check shows.
        EXPECT_EQ(m_model->fileText().isEmpty(), c.binary);
        EXPECT_FALSE(m_model->errorMessage());
    }
}

TEST_F(SiteModelProjectItems, SavingReportsLinesAndNotes)
{
    // The second place for the content configuration; both paths must give the same note about the
    // schemas.
    writeText(m_site + "/src/content/config.ts", "export const x = 1;\n");
    // The upper-case extension must still load as editable text, and the save gives no note of its
    // own.
    writeText(m_site + "/src/Gross.TS", "let a = 1;\n");
    awaitTask(m_model->project()->updateProjectTree());
    struct Case
    {
        QString path;
        QString status;
    };
    const std::vector<Case> cases{
        {"src/content.config.ts", "Gespeichert · 1 Zeile geändert · Schemas ändern sich in der App erst nach `astro sync`"},
        {"src/content/config.ts", "Gespeichert · 1 Zeile geändert · Schemas ändern sich in der App erst nach `astro sync`"},
        {"src/components/Card.astro", "Gespeichert · 1 Zeile geändert · Code prüft erst der Build von Astro"},
        {"src/Gross.TS", "Gespeichert · 1 Zeile geändert"},
        {"src/styles/global.css", "Gespeichert · 1 Zeile geändert"},
        {".env", "Gespeichert · 1 Zeile geändert · steht in .gitignore, wird nicht veröffentlicht"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        open(c.path);
        // Only the first line is exchanged, so every case counts one changed line: "GEHEIM=1\n"
        // becomes "// neu\n", and the part after the first line break stays as it was.
        const QString text = "// neu\n" + m_model->fileText().section('\n', 1);
        m_model->setFileText(text);
        awaitTask(m_model->save());
        EXPECT_FALSE(m_model->errorMessage());
        EXPECT_EQ(m_model->status(), c.status);
        EXPECT_EQ(readText(m_site + "/" + c.path), text);
        EXPECT_FALSE(m_model->hasChanges());
        // The save enters the path among the model's own writes, here by its path relative to the
        // site.
        EXPECT_TRUE(m_model->git()->ownWrites().contains(c.path));
    }
    // The first overwrite of a plain folder's file is backed up once.
    ASSERT_TRUE(m_model->backups()->backupRoot());
    const QString backups = *m_model->backups()->backupRoot();
    // The backup keeps the file's path within the site and holds the text from before the save.
    EXPECT_EQ(readText(backups + "/src/styles/global.css"), "body { margin: 0; }\n");

    // Nothing changed: nothing written, the status stays.
    m_model->setStatus("vorher");
    // The .env file from the last case is still open without changes, so the save below concerns
    // it. The unchanged time stamp shows that it was not even rewritten with the same content.
    const QDateTime written = QFileInfo(m_site + "/.env").lastModified();
    awaitTask(m_model->save());
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_EQ(QFileInfo(m_site + "/.env").lastModified(), written);
}

TEST_F(SiteModelProjectItems, AFailedSaveKeepsTheEditsAndAVanishedFolderComesBack)
{
    edit("src/styles/global.css", "body { margin: 1px; }\n");
    // The folder went away meanwhile: it is made again.
    QDir(m_site + "/src/styles").removeRecursively();
    // The missing file must not be taken for another program's version: the save goes through
    // without an error and makes src/styles again.
    awaitTask(m_model->save());
    EXPECT_FALSE(m_model->errorMessage());
    EXPECT_EQ(readText(m_site + "/src/styles/global.css"), "body { margin: 1px; }\n");

    // A folder in place of the file: the write fails, the edits stay.
    m_model->setFileText("body { margin: 2px; }\n");
    QFile::remove(m_site + "/src/styles/global.css");
    // Making the inner folder x turns global.css itself into a folder with content, which a file
    // write cannot replace.
    QDir().mkpath(m_site + "/src/styles/global.css/x");
    awaitTask(m_model->save());
    ASSERT_TRUE(m_model->errorMessage());
    EXPECT_TRUE(m_model->errorMessage()->startsWith("src/styles/global.css ließ sich nicht sichern: "));
    EXPECT_TRUE(m_model->hasChanges());
    // Text and change flag both survive the failure, so the user can try again once the obstacle
    // is gone.
    EXPECT_EQ(m_model->fileText(), "body { margin: 2px; }\n");
}

TEST_F(SiteModelProjectItems, AnotherProgramsVersionIsReplacedOnlyWhenTheUserSaysSo)
{
    // Answers the dialogs by button title from a list set beforehand and records each request, so
    // the test can count how often the user was asked.
    RecordingDialogPresenter presenter;
    const QString file = m_site + "/src/styles/global.css";
    edit("src/styles/global.css", "body { margin: 1px; }\n");
    // This comes after the file was opened, so the text on disk no longer matches the one the edit
    // started from.
    writeText(file, "body { margin: 9px; }\n"); // another program
    presenter.answers = {"Abbrechen"};
    awaitTask(m_model->save());
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests[0].title, "„global.css“ wurde außerhalb von Ravelsund geändert");
    EXPECT_EQ(readText(file), "body { margin: 9px; }\n");
    EXPECT_TRUE(m_model->hasChanges());

    // Cancelling settled nothing: the next save finds the same difference and asks a second time,
    // now with another answer.
    presenter.answers = {"Überschreiben"};
    awaitTask(m_model->save());
    EXPECT_EQ(readText(file), "body { margin: 1px; }\n");
    EXPECT_FALSE(m_model->hasChanges());

    // One request per save. The count of changed lines is 1 whether the old line is the one loaded
    // (0) or the one replaced (9px).
    EXPECT_EQ(presenter.requests.size(), 2);
    EXPECT_EQ(m_model->status(), "Gespeichert · 1 Zeile geändert");
}

TEST_F(SiteModelProjectItems, NothingIsReadOrWrittenThroughALinkOutOfTheSite)
{
    QTemporaryDir outside;
    writeText(outside.filePath("geheim.txt"), "geheim\n");
    // A symbolic link inside src that leads to the outside folder. Paths through it look like site
    // paths, so a check on the text of the path alone would let them pass.
    ASSERT_TRUE(QFile::link(outside.path(), m_site + "/src/aussen"));
    awaitTask(m_model->project()->updateProjectTree());
    // The file can be selected, but its content must not appear in the editor.
    open("src/aussen/geheim.txt");
    EXPECT_EQ(m_model->fileText(), ""); // not read
    m_model->setFileText("überschrieben\n");
    awaitTask(m_model->save());
    EXPECT_EQ(m_model->errorMessage(), "src/aussen/geheim.txt ließ sich nicht sichern: liegt nicht in der Website");
    // Puts back the empty text the file was opened with, so no edit is left that the following
    // operations would try to save first.
    m_model->setFileText("");
    m_model->setErrorMessage(std::nullopt);

    // Here the folder of the new file leads outside; the message already names the file with the
    // extension of the template.
    EXPECT_FALSE(awaitTask(m_model->project()->createProjectFile("src/aussen", "neu", ProjectFiles::Template::css)));
    EXPECT_EQ(m_model->errorMessage(), "src/aussen/neu.css ließ sich nicht anlegen: liegt nicht in der Website");
    m_model->setErrorMessage(std::nullopt);
    // Now the item to be renamed lies behind the link, while the new name itself is harmless.
    EXPECT_FALSE(awaitTask(m_model->project()->renameProjectItem("src/aussen/geheim.txt", "offen.txt")));
    EXPECT_EQ(m_model->errorMessage(),
              "src/aussen/geheim.txt ließ sich nicht umbenennen: liegt nicht in der Website");
    m_model->setErrorMessage(std::nullopt);
    // The reverse case: the item lies in the site, but the new name is taken from its parent src
    // and so becomes src/aussen/styles, behind the link.
    EXPECT_FALSE(awaitTask(m_model->project()->renameProjectItem("src/styles", "aussen/styles")));
    EXPECT_EQ(m_model->errorMessage(), "src/styles ließ sich nicht umbenennen: liegt nicht in der Website");
    m_model->setErrorMessage(std::nullopt);
    awaitTask(m_model->project()->deleteProjectItem("src/aussen/geheim.txt"));
    EXPECT_EQ(m_model->errorMessage(), "src/aussen/geheim.txt ließ sich nicht löschen: liegt nicht in der Website");
    EXPECT_TRUE(m_workspace.trashed.isEmpty());
    // After all attempts the outside folder holds its one file with the old text: nothing was
    // added, moved or overwritten.
    EXPECT_EQ(readText(outside.filePath("geheim.txt")), "geheim\n");
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"geheim.txt"});
}

TEST_F(SiteModelProjectItems, CreatingFilesAndFolders)
{
    // The name comes without an extension; the template supplies .astro. The new file is then
    // opened and its folder selected.
    EXPECT_TRUE(awaitTask(m_model->project()->createProjectFile("src/components", "karte", ProjectFiles::Template::astroComponent)));
    EXPECT_EQ(m_model->status(), "Angelegt: src/components/karte.astro");
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src/components"));
    EXPECT_EQ(m_model->selectedFile(), "src/components/karte.astro");
    EXPECT_EQ(m_model->fileText(), readText(m_site + "/src/components/karte.astro"));
    EXPECT_FALSE(m_model->fileText().isEmpty());
    EXPECT_TRUE(m_model->project()->visibleProjectFiles().contains("src/components/karte.astro"));

    // A slash in the name makes folders on the way: src/pages and blog/index give
    // src/pages/blog/index.astro, and the sidebar goes to the new folder.
    EXPECT_TRUE(awaitTask(m_model->project()->createProjectFile("src/pages", "blog/index", ProjectFiles::Template::astroPage)));
    EXPECT_EQ(m_model->status(), "Angelegt: src/pages/blog/index.astro · " +
                                     *ProjectFiles::pageNote("src/pages/blog/index.astro"));
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src/pages/blog"));

    // A folder has no text to open, so it becomes the sidebar selection and no file stays
    // selected.
    EXPECT_TRUE(awaitTask(m_model->project()->createProjectFile("src/components", "partials", ProjectFiles::Template::folder)));
    EXPECT_EQ(m_model->status(), "Ordner src/components/partials angelegt · leer veröffentlicht Git ihn nicht, erst "
                                 "mit einer Datei darin");
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src/components/partials"));
    EXPECT_FALSE(m_model->selectedFile());

    struct Refusal
    {
        QString folder;
        QString name;
        QString message;
    };
    // With the empty template the name is used as typed, so Card.astro meets the existing
    // component. The other two are refused for their folder parts: a reserved folder and a step
    // upwards.
    for (const Refusal &refusal : std::vector<Refusal>{
             {"src/components", "Card.astro", "„src/components/Card.astro“ gibt es schon."},
             {"", "node_modules/x", "Dieser Ordner ist für erzeugte Dateien reserviert"},
             {"src", "../weg", "„.“ und „..“ sind als Ordner nicht erlaubt"},
         }) {
        SCOPED_TRACE(refusal.name.toStdString());
        // Cleared for each case, so a message from the case before cannot pass for this one's.
        m_model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(awaitTask(m_model->project()->createProjectFile(refusal.folder, refusal.name, ProjectFiles::Template::empty)));
        EXPECT_EQ(m_model->errorMessage(), refusal.message);
    }
    // The refused creation must not have emptied or replaced the component that was already there.
    EXPECT_EQ(readText(m_site + "/src/components/Card.astro"), "---\n---\n<article><slot /></article>\n");
}

TEST_F(SiteModelProjectItems, AFileAskedForBeforeAnotherSiteOpenedIsMadeInNeither)
{
    // The new file waits for the save of the open one, which waits for its
    // turn on the file.
    const QString css = "src/styles/global.css";
    edit(css, "body { margin: 1px; }\n");
    // While the test holds this lock, the save of the stylesheet cannot go on, and neither can the
    // creation that waits for it.
    std::optional<FileLocks::Lock> held = awaitTask(m_model->fileLocks().lock(css));
    // The coroutine starts at once and stops at the held lock. It is kept instead of awaited, so
    // that the site can change while it is waiting.
    QCoro::Task<bool> creating =
        m_model->project()->createProjectFile("src/components", "karte", ProjectFiles::Template::astroComponent);

    // Meanwhile the window opens a second site of the same theme.
    const QString second = m_folder.filePath("zweite/blog");
    QDir().mkpath(second);
    ASSERT_TRUE(Testing::copyFixtureSite("blog", second, false));
    QDir().mkpath(second + "/.astro/collections");
    const QDir schemas(m_site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), second + "/.astro/collections/" + file);
    openSite(*m_model, second);
    // Taken after the second site has opened, so the checks below show whether the resumed
    // creation still touches the window.
    const QString status = m_model->status();
    const std::optional<SidebarItem> sidebar = m_model->sidebarSelection();

    // Releasing the lock lets the waiting save and then the creation go on, in a model that now
    // has another root.
    held.reset();
    EXPECT_FALSE(awaitTask(std::move(creating)));
    // Gives any work still running up to ten seconds to end; a file made late would otherwise
    // appear only after the checks.
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_FALSE(QFileInfo::exists(second + "/src/components/karte.astro"));
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/components/karte.astro"));
    EXPECT_EQ(m_model->status(), status);
    EXPECT_EQ(m_model->sidebarSelection(), sidebar);
    EXPECT_FALSE(m_model->selectedFile());
    EXPECT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_TRUE(m_model->git()->ownWrites().isEmpty());
}

TEST_F(SiteModelProjectItems, DeletingWarnsAboutTheFilesThatStillNameIt)
{
    // Twenty pages name the stylesheet.
    for (int i = 1; i <= 20; ++i)
        writeText(m_site + QString("/src/pages/s%1.astro").arg(i, 2, 10, QChar('0')),
                  "---\nimport '../styles/global.css';\n---\n");
    // The warning should find the twenty pages written just now, so the tree has to know them
    // before the deletion.
    awaitTask(m_model->project()->updateProjectTree());
    m_model->setErrorMessage("Vorher.");
    awaitTask(m_model->project()->deleteProjectItem("src/styles/global.css"));
    QStringList listed;
    // At most 15 names are listed, and the rest is counted: 20 - 15 = 5. The numbers are padded to
    // two digits, so s01 to s15 come first in alphabetical order too.
    for (int i = 1; i <= 15; ++i)
        listed << QString("• src/pages/s%1.astro").arg(i, 2, 10, QChar('0'));
    // The message that stood before is kept, and the warning follows after an empty line.
    EXPECT_EQ(m_model->errorMessage(),
              "Vorher.\n\n" + warningHead + listed.join('\n') + "\n… und 5 weitere" + warningTail);
    EXPECT_EQ(m_workspace.trashed, QStringList{m_site + "/src/styles/global.css"});

    // A folder: what names a file inside it by the folder's name.
    m_model->setErrorMessage(std::nullopt);
    awaitTask(m_model->project()->deleteProjectItem("src/components"));
    EXPECT_EQ(m_model->errorMessage(), warningHead + "• src/layouts/Layout.astro" + warningTail);
}

TEST_F(SiteModelProjectItems, DeletingTheOpenFileDropsItsEditsAndAnotherSavesThemFirst)
{
    edit("src/styles/global.css", "geändert\n");
    awaitTask(m_model->project()->deleteProjectItem("src/styles/global.css"));
    EXPECT_FALSE(m_model->selectedFile());
    EXPECT_FALSE(m_model->hasChanges());
    // The recorder left the file in place, so its old text proves that the edits were dropped and
    // not saved before the deletion.
    EXPECT_EQ(readText(m_site + "/src/styles/global.css"), "body { margin: 0; }\n");

    edit("src/components/Card.astro", "neu\n");
    // The item to delete is not the open file, so the edits of Card.astro are worth keeping and
    // are saved first.
    awaitTask(m_model->project()->deleteProjectItem(".env"));
    EXPECT_EQ(readText(m_site + "/src/components/Card.astro"), "neu\n");
    EXPECT_EQ(m_workspace.trashed.size(), 2);
}

TEST_F(SiteModelProjectItems, TheDesktopTrashTakesTheItem)
{
    // The desktop's own trash, in a data folder of this test.
    Workspace::setShared(nullptr);
    QTemporaryDir data(m_folder.filePath("daten-XXXXXX"));
    // The variable belongs to the whole process, so its value is kept and put back after the
    // deletion.
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // In test mode QStandardPaths uses folders of its own and ignores XDG_DATA_HOME; the folder
    // set above counts only with the mode off.
    QStandardPaths::setTestModeEnabled(false); // the desktop's own data folder
    awaitTask(m_model->project()->deleteProjectItem("src/styles"));
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_DATA_HOME", before);
    // The recorder is back before the checks, so nothing after this point reaches the real trash.
    Workspace::setShared(&m_workspace);
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/styles"));
    // The folder was moved as a whole: it keeps its name in the trash, with the stylesheet still
    // inside.
    EXPECT_TRUE(QFileInfo::exists(data.filePath("Trash/files/styles/global.css")));
    // A plain folder: nothing to publish.
    EXPECT_EQ(m_model->status(), "In den Papierkorb gelegt: src/styles · dort wiederherstellbar");
}

TEST_F(SiteModelProjectItems, RenamingMovesTheOpenFileAndTheSidebar)
{
    edit("src/components/Card.astro", "---\n---\n<article class=\"karte\"><slot /></article>\n");
    // The new name is read from the item's own folder, so ui/Card.astro means
    // src/components/ui/Card.astro. The folder ui does not exist yet and is made on the way.
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem("src/components/Card.astro", "ui/Card.astro")));
    // The edits were saved first, then the file moved with them.
    EXPECT_EQ(readText(m_site + "/src/components/ui/Card.astro"),
              "---\n---\n<article class=\"karte\"><slot /></article>\n");
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/components/Card.astro"));
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src/components/ui"));
    EXPECT_EQ(m_model->selectedFile(), "src/components/ui/Card.astro");
    EXPECT_EQ(m_model->status(), "Umbenannt: src/components/Card.astro → src/components/ui/Card.astro");
    // The rename has succeeded all the same; the message only points to the layout, which still
    // imports the component by its old path.
    EXPECT_EQ(m_model->errorMessage(), warningHead + "• src/layouts/Layout.astro" + warningTail);
    m_model->setErrorMessage(std::nullopt);

    // Within its folder: the sidebar stays, the file stays open.
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem("src/components/ui/Card.astro", "Karte.astro")));
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src/components/ui"));
    EXPECT_EQ(m_model->selectedFile(), "src/components/ui/Karte.astro");
    m_model->setErrorMessage(std::nullopt);

    // The selected folder itself: the selection follows, the file closes.
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem("src/components/ui", "teile")));
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src/components/teile"));
    EXPECT_FALSE(m_model->selectedFile());
    EXPECT_TRUE(QFileInfo::exists(m_site + "/src/components/teile/Karte.astro"));

    // At the top level; the same name is no change at all.
    m_model->setStatus("vorher");
    // Spaces and tabs around the name are cut off, which leaves .env. The call reports success,
    // but does no work and sets no status.
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem(".env", " .env\t")));
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem(".env", "umgebung.env")));
    EXPECT_TRUE(QFileInfo::exists(m_site + "/umgebung.env"));
    EXPECT_EQ(m_model->status(), "Umbenannt: .env → umgebung.env");
}

TEST_F(SiteModelProjectItems, RenamingNeverReplacesAnotherItem)
{
    const QString card = m_site + "/src/components/Card.astro";
    // Letter case alone: the item moves.
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem("src/components/Card.astro", "card.astro")));
    EXPECT_TRUE(QFileInfo::exists(m_site + "/src/components/card.astro"));
    EXPECT_FALSE(QFileInfo::exists(card));

    // Another file of the other spelling is never replaced.
    writeText(card, "die andere\n");
    awaitTask(m_model->project()->updateProjectTree());
    EXPECT_FALSE(awaitTask(m_model->project()->renameProjectItem("src/components/Card.astro", "card.astro")));
    EXPECT_EQ(m_model->errorMessage(), "„src/components/card.astro“ gibt es schon.");
    EXPECT_EQ(readText(card), "die andere\n");
    m_model->setErrorMessage(std::nullopt);

    // Both new names climb to a file that exists: src/layouts/Layout.astro and
    // src/components/Card.astro. Only the refusal is checked here, not its message.
    EXPECT_FALSE(awaitTask(m_model->project()->renameProjectItem("src/components/Card.astro", "../layouts/Layout.astro")));
    EXPECT_FALSE(awaitTask(m_model->project()->renameProjectItem("src/styles/global.css", "../components/Card.astro")));
    m_model->setErrorMessage(std::nullopt);

    // Into its own subtree: refused before anything is made.
    EXPECT_FALSE(awaitTask(m_model->project()->renameProjectItem("src/components", "components/x")));
    EXPECT_EQ(m_model->errorMessage(), "src/components ließ sich nicht umbenennen: Ein Ordner kann nicht in sich "
                                       "selbst verschoben werden");
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/components/components"));
}

TEST_F(SiteModelProjectItems, ASelectedFolderThatVanishedFallsBackToTheTop)
{
    open("src/styles/global.css");
    // The folder disappears without the model taking part; only the refresh on the next line lets
    // it notice.
    QDir(m_site + "/src/styles").removeRecursively();
    awaitTask(m_model->project()->updateProjectTree());
    // Both the sidebar and the open file pointed into the lost folder. The selection goes to the
    // top of the project, and the file is closed.
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project(""));
    EXPECT_FALSE(m_model->selectedFile());
}

// The verein site's menu links the entry folder "reise".
class SiteModelProjectMenus : public Testing::OpenSiteFixture
{};

TEST_F(SiteModelProjectMenus, RenamingAnEntryFolderRepointsTheMenu)
{
    m_site = copySite("verein");
    QString menus = readText(m_site + "/src/data/menus.json");
    // The first menu entry now links the address of the folder that is renamed below. It is
    // written before openCopy, so the site is opened with this link.
    menus.replace(R"({ "label": "Start", "href": "/" })", R"({ "label": "Reise", "href": "/news/reise/" })");
    writeText(m_site + "/src/data/menus.json", menus);
    openCopy();
    EXPECT_TRUE(awaitTask(m_model->project()->renameProjectItem("src/content/news/reise", "reisen")));
    // The quotes belong to the search text, so the whole link must match and not just a longer
    // address that contains it.
    EXPECT_TRUE(readText(m_site + "/src/data/menus.json").contains("\"/news/reisen/\""));
    EXPECT_EQ(m_model->status(),
              "Umbenannt: src/content/news/reise → src/content/news/reisen · Menü: 1 Punkte auf /news/reisen/ umgestellt");
}

} // namespace

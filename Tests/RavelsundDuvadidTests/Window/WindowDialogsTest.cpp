/*
 * Checks the questions a window asks before it deletes, takes over an old work copy or empties the
 * trash, and what follows from each answer. A test changes the model or the view, the recording
 * presenter stores the question and replies with the button title prepared in its answers, and the
 * recording workspace notes what would go to the trash. Answers therefore have to be set before
 * the step that raises the question. The last tests also cover switching sites, the trash commands
 * and the fields pane.
 */
#include "Model/BusyScope.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Document/SiteBackups.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Support/FixtureSites.h"
#include "Model/SiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QAction>

#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

// Works on a fresh copy of a fixture site in each test, so files may be broken, added or deleted.
// Members are destroyed in reverse order: the view goes first, then the model, and the two
// recorders last.
class WindowDialogs : public Testing::SiteFixture
{
protected:
    // A window content over an open copy of the verein site.
    void openVerein()
    {
        m_site = copySite("verein");
        m_model = makeModel();
        openSite(*m_model, m_site);
        m_view = std::make_unique<ContentView>(m_model);
    }

    // Waits until the presenter has been asked n times and the work the
    // answer started has ended.
    void awaitRequests(qsizetype n)
    {
        // n counts all questions since the start of the test, not new ones: the second question is
        // awaited with 2.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_presenter.requests.size() >= n; }, 5000));
        // A fixed pause for short follow-up work. Tests that depend on a particular result wait
        // for that result as well.
        QTest::qWait(50);
    }

    RecordingDialogPresenter m_presenter;
    RecordingWorkspace m_workspace;
    QString m_site;
    std::shared_ptr<SiteModel> m_model;
    std::unique_ptr<ContentView> m_view;
};

} // namespace

TEST_F(WindowDialogs, DeletingAProjectItemAsksWithItsNameAndMovesItToTheTrash)
{
    openVerein();
    // Counted from the copy instead of written down, so the expected message follows the fixture
    // site.
    const qsizetype newsFiles = m_model->project()->projectFiles("src/content/news").size();
    ASSERT_GE(newsFiles, 4);

    // Dismissed: nothing moves, the path is cleared.
    m_view->setDeletePath(QStringLiteral("src/content/news"));
    awaitRequests(1);
    // A reference into the list of requests, which may move its elements when it grows. It is used
    // only before the second question is raised.
    const AlertRequest &folder = m_presenter.requests[0];
    EXPECT_EQ(folder.title, QStringLiteral("„news“ löschen?"));
    // A plain folder: nothing to publish, no history to mention.
    EXPECT_EQ(folder.message, QString("Der Ordner mit %1 Dateien wandert in den Papierkorb und lässt sich dort "
                                      "wiederherstellen.")
                                  .arg(newsFiles));
    // The message can be asked for without raising a question. A single file gets its own
    // sentence, without a number of files.
    EXPECT_EQ(m_view->deleteMessage("src/content/news/eintrag-2.md"),
              "Die Datei wandert in den Papierkorb und lässt sich dort wiederherstellen.");
    // Only the wording is tested in Git mode, where the message adds the publication and the
    // history. The mode goes back afterwards because the second question expects the plain
    // folder's text.
    m_model->setMode(SiteMode::Git);
    EXPECT_EQ(m_view->deleteMessage("src/content/news"),
              QString("Der Ordner mit %1 Dateien wandert in den Papierkorb und lässt sich dort "
                      "wiederherstellen. Für alle wirksam mit „Veröffentlichen“; danach nur noch über "
                      "die Git-Historie.")
                  .arg(newsFiles));
    m_model->setMode(SiteMode::Folder);
    ASSERT_EQ(folder.buttons.size(), 2);
    EXPECT_EQ(folder.buttons[0].role, AlertRequest::Role::destructive);
    EXPECT_EQ(folder.buttons[1].role, AlertRequest::Role::cancel);
    EXPECT_FALSE(m_view->deletePath());
    EXPECT_TRUE(m_workspace.trashed.isEmpty());

    // A nested file is named by its own name; confirming moves it.
    m_presenter.answers = {QStringLiteral("In den Papierkorb legen")};
    m_view->setDeletePath(QStringLiteral("src/content/news/eintrag-2.md"));
    awaitRequests(2);
    EXPECT_EQ(m_presenter.requests[1].title, QStringLiteral("„eintrag-2.md“ löschen?"));
    EXPECT_EQ(m_presenter.requests[1].message,
              QStringLiteral("Die Datei wandert in den Papierkorb und lässt sich dort wiederherstellen."));
    // The question being answered does not mean that the file has moved, so the move and then the
    // status are awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_workspace.trashed.isEmpty(); }, 5000));
    // The exact list proves that just this file went, given by its absolute path, and not the
    // folder around it.
    EXPECT_EQ(m_workspace.trashed, QStringList{m_site + "/src/content/news/eintrag-2.md"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->status().startsWith("In den Papierkorb gelegt"); }, 5000));
    EXPECT_EQ(m_model->status(), QStringLiteral("In den Papierkorb gelegt: src/content/news/eintrag-2.md · dort "
                                                "wiederherstellbar"));

    // A refusal of the trash is the window's message; the top of the site
    // and paths out of the site are never touched.
    m_workspace.trashed.clear();
    m_workspace.trashFailure = QStringLiteral("Zugriff verweigert");
    // Called on the model directly, which skips the question; the presenter is not involved from
    // here on.
    awaitTask(m_model->project()->deleteProjectItem(QStringLiteral("src/content/orte")));
    EXPECT_EQ(m_model->errorMessage(), QStringLiteral("src/content/orte ließ sich nicht löschen: Zugriff verweigert"));
    m_model->setErrorMessage(std::nullopt);
    // Cleared again, so that nothing the refused attempt may have recorded counts in the last
    // check.
    m_workspace.trashed.clear();
    awaitTask(m_model->project()->deleteProjectItem(QString()));
    // The empty path above means the site itself. This one starts inside but leaves: "src/.." is
    // the top of the site, and the second ".." leads to a neighbour named "anderswo".
    awaitTask(m_model->project()->deleteProjectItem(QStringLiteral("src/../../anderswo")));
    EXPECT_TRUE(m_workspace.trashed.isEmpty());
}

TEST_F(WindowDialogs, DeletingSavesPendingEditsFirstAndStopsWhenThatFails)
{
    openVerein();
    const QString entry = QStringLiteral("src/content/news/eintrag-1.md");
    m_model->setSelectedEntry(entry);
    // The edit below appends to the loaded body, so the entry has to be loaded first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->loadedText().isEmpty(); }, 10000));
    m_model->setBody(m_model->body() + QStringLiteral("\nNeu."));
    ASSERT_TRUE(Testing::breakEntryFile(m_site + "/" + entry)); // the save fails
    // Deletes a file other than the edited one: even then the pending edit is saved first, and a
    // failed save stops the deletion and keeps the edit.
    awaitTask(m_model->project()->deleteProjectItem(QStringLiteral("src/content/notizen/erste.md")));
    EXPECT_TRUE(m_workspace.trashed.isEmpty());
    EXPECT_TRUE(m_model->hasChanges());
}

TEST_F(WindowDialogs, TheOldWorkCopyIsAskedAboutAndLaterKeepsIt)
{
    openVerein();
    // The location is an optional that is dereferenced unchecked, so a site has to be open. The
    // old copy is then laid out by hand with one file the site lacks.
    const QString copy = *m_model->backups()->workCopyLocation();
    QDir().mkpath(copy + "/src/content/news");
    QFile file(copy + "/src/content/news/alt.md");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("---\ntitle: Alt\n---\n");
    file.close();

    m_presenter.answers = {QStringLiteral("Später")};
    m_model->backups()->setPendingWorkCopy(true);
    awaitRequests(1);
    const AlertRequest &question = m_presenter.requests[0];
    EXPECT_EQ(question.title, QStringLiteral("Alte Arbeitskopie gefunden"));
    EXPECT_EQ(question.message, m_model->backups()->workCopyMessage());
    ASSERT_EQ(question.buttons.size(), 3);
    EXPECT_EQ(question.buttons[0].text, QStringLiteral("In den Ordner übernehmen"));
    EXPECT_EQ(question.buttons[1].text, QStringLiteral("In den Papierkorb"));
    EXPECT_EQ(question.buttons[1].role, AlertRequest::Role::destructive);
    EXPECT_EQ(question.buttons[2].text, QStringLiteral("Später"));
    EXPECT_EQ(question.buttons[2].role, AlertRequest::Role::cancel);
    // The flag is cleared even by "Später", which leaves the copy on disk. That is why setting it
    // again below raises a second question.
    EXPECT_FALSE(m_model->backups()->pendingWorkCopy());
    EXPECT_TRUE(QFileInfo::exists(copy + "/src/content/news/alt.md"));

    // Raised again, it is asked again; taking it over writes into the site.
    m_presenter.answers = {QStringLiteral("In den Ordner übernehmen")};
    m_model->backups()->setPendingWorkCopy(true);
    awaitRequests(2);
    // The status comes at the end of the takeover, so the file in the site is checked only after
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->status() == "Arbeitskopie übernommen"; }, 5000));
    EXPECT_TRUE(QFileInfo::exists(m_site + "/src/content/news/alt.md"));
}

TEST_F(WindowDialogs, AnotherSiteOpensOnlyOnceTheOpenEntryIsSaved)
{
    openVerein();
    const QString other = copySite("blog");
    const QString entry = QStringLiteral("src/content/news/eintrag-1.md");
    m_model->setSelectedEntry(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->loadedText().isEmpty(); }, 10000));

    // The save fails: the open site stays.
    m_model->setBody(m_model->body() + QStringLiteral("\nNeu."));
    // The intact bytes are read before the file is broken, so that the same entry can be repaired
    // later and its save can succeed. The lambda closes the file before that happens.
    const QByteArray kept = [&] {
        QFile f(m_site + "/" + entry);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(Testing::breakEntryFile(m_site + "/" + entry)); // the save fails
    m_view->perform(WebsiteAction::openRecent(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->errorMessage().has_value(); }, 10000));
    // Gives an opening that started in spite of the failed save time to show itself; without the
    // pause the unchanged root would prove little.
    QTest::qWait(100);
    EXPECT_EQ(m_model->root(), m_site);
    EXPECT_TRUE(m_model->hasChanges());

    // Saved: the other site opens, with the edit on disk.
    QFile restore(m_site + "/" + entry);
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
    restore.write(kept);
    restore.close();
    // The message of the first attempt is removed before the same request is made again, this time
    // over a repaired file.
    m_model->setErrorMessage(std::nullopt);
    m_view->perform(WebsiteAction::openRecent(other));
    // The new root alone is not enough: the opening has ended only once its info is gone too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->root() == other && !m_model->siteOpening()->info(); }, 20000));
    // m_site still names the first site, which is where the edit has to arrive although the other
    // one is open now.
    QFile saved(m_site + "/" + entry);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\nNeu."));
}

TEST_F(WindowDialogs, TheTrashItemsFollowTheModeTheSelectionAndTheTrashAndAskBeforeDeleting)
{
    m_site = copySite("verein");
    MainWindow window;
    // The helpers work on m_model, so it shares the window's own model; a second model would leave
    // the window's actions unchanged.
    m_model = window.model().shared_from_this();
    openSite(*m_model, m_site);
    // Uses EXPECT because a lambda that returns a value cannot contain a fatal ASSERT.
    auto item = [&](const char *name) {
        QAction *action = window.findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    };
    QAction *restore = item("restoreAction");
    QAction *purge = item("purgeAction");
    QAction *empty = item("emptyTrashAction");
    QAction *trash = item("trashAction");

    // A plain folder has no project trash.
    for (QAction *action : {restore, purge, empty, trash})
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();

    m_model->setMode(SiteMode::Git);
    awaitTask(m_model->reloadEntries());
    m_model->setSidebarSelection(SidebarItem::collection("news"));
    EXPECT_TRUE(trash->isVisible());
    EXPECT_FALSE(restore->isVisible());
    EXPECT_FALSE(trash->isEnabled()) << "no entry selected";
    m_model->setSelectedEntry("src/content/news/eintrag-1.md");
    EXPECT_TRUE(trash->isEnabled());
    {
        // The model counts as busy until the end of this block. The entry stays selected, so only
        // the busy state can disable the action.
        const BusyScope busy(*m_model);
        EXPECT_FALSE(trash->isEnabled());
    }

    // The trash selected, still empty.
    m_model->setSidebarSelection(SidebarItem::trash());
    EXPECT_FALSE(trash->isVisible());
    for (QAction *action : {restore, purge, empty})
        EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(empty->isEnabled());
    EXPECT_EQ(window.content()->emptyTrashMessage(),
              "0 Einträge samt Bildern werden endgültig gelöscht. Wirksam für alle mit „Veröffentlichen“.");

    // An entry stored as a folder in the trash lists its files; a single
    // file names only the sentence.
    const QString folder = m_site + "/.ravelsund/papierkorb/src/content/news/reise";
    // The trash repeats the path the entry had in the site below its own folder.
    QDir().mkpath(folder);
    for (const char *name : {"index.md", "a.jpg", "Z.png"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Comparing with a QByteArray compares the text; two plain char pointers would compare
        // addresses. Only the entry itself needs a title.
        file.write(name == QByteArray("index.md") ? "---\ntitle: Reise\n---\n" : "x");
    }
    // The files were written behind the model's back, so it learns of them only by reloading.
    awaitTask(m_model->reloadEntries());
    EXPECT_TRUE(empty->isEnabled());
    m_model->setSelectedEntry(".ravelsund/papierkorb/src/content/news/reise/index.md");
    // Names are listed by character code, not alphabetically: the capital Z of "Z.png" comes
    // before the small a of "a.jpg".
    EXPECT_EQ(window.content()->purgeMessage(),
              "Entfernt werden 3 Dateien: Z.png, a.jpg, index.md.\n\nDas lässt sich in der App nicht rückgängig machen. "
              "Wirksam für alle mit „Veröffentlichen“.");

    // Cancelled: nothing goes; confirmed: the entry is deleted for good.
    m_presenter.answers = {QStringLiteral("Abbrechen")};
    purge->trigger();
    awaitRequests(1);
    EXPECT_EQ(m_presenter.requests[0].title, QStringLiteral("Endgültig löschen?"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/index.md"));
    m_presenter.answers = {QStringLiteral("Endgültig löschen")};
    purge->trigger();
    awaitRequests(2);
    // Only index.md was selected, yet the whole folder has to go, images included. The disk is
    // checked here, not the recorded trash.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder); }, 5000));
}

TEST_F(WindowDialogs, TheInspectorHasFieldsForDocumentsAndMenusOnly)
{
    openVerein();
    // A child widget is visible only while its window is shown, so the column check below would
    // fail without this.
    m_view->show();
    struct Case
    {
        std::optional<QString> entry;
        SidebarItem item;
        bool applies;
        QString help;
    };
    const QString toggle = QStringLiteral("Felder ein- oder ausblenden");
    // Whether the pane applies and what its help says are separate: the same entry seen through
    // the project files has no fields pane but keeps the toggle text. Both entries with "#" name a
    // record within a JSON file; the menu gets the pane, the team member does not.
    const Case cases[] = {
        {std::nullopt, SidebarItem::collection("news"), false, QStringLiteral("Kein Eintrag gewählt")},
        {QStringLiteral("src/content/news/eintrag-1.md"), SidebarItem::collection("news"), true, toggle},
        {QStringLiteral("src/content/news/eintrag-1.md"), SidebarItem::project(QString()), false, toggle},
        {QStringLiteral("src/data/team.json#zora"), SidebarItem::collection("team"), false,
         QStringLiteral("Die Felder stehen in der Mitte")},
        {QStringLiteral("src/data/menus.json#main"), SidebarItem::collection("menus"), true, toggle},
    };
    for (const Case &c : cases) {
        // The sidebar item is set before the entry, so that a selection changed along with the
        // sidebar cannot replace the entry of the case.
        m_model->setSidebarSelection(c.item);
        m_model->setSelectedEntry(c.entry);
        const std::string label = c.entry.value_or("(keiner)").toStdString();
        EXPECT_EQ(m_view->inspectorApplies(), c.applies) << label;
        EXPECT_EQ(m_view->inspectorHelp(), c.help) << label;
        EXPECT_EQ(m_view->inspectorColumn()->isVisible(), c.applies) << label;
    }
}

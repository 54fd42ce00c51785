/*
 * Drives a site model against a Git repository and a server, and checks what saving, synchronising
 * and merging leave behind. A test opens the site, edits through select() and change(), awaits
 * save() or syncDraft(), then compares the last local commit, the server's "entwurf" branch and
 * the German status text. A save also arms the timer draftSyncTask(), which synchronises in the
 * background: tests let it run with settle(), or stop it so that their own syncDraft() meets the
 * prepared state. To act in the middle of a synchronisation, they connect to a signal of the model
 * or its Git workspace.
 */
#include "Model/Git/GitWorkspace.h"
#include "Model/BusyScope.h"
#include "Git/GeneratedPaths.h"
#include "Support/GitSiteFixture.h"

#include <QSignalSpy>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class SiteModelGitStateIntegration : public GitSiteFixture
{
protected:
    // The second delay is the pause before a quiet synchronisation tries again. With the default
    // zeros the background work is due at once; a test that wants to catch the timer waiting
    // passes longer ones.
    void openAnnasSite(GitWorkspace::SyncDelays delays = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)})
    {
        makeGitSite();
        helperKnowsAnna();
        openGitSite(delays);
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        ASSERT_TRUE(settle());
    }

    QStringList committedFiles() const
    {
        // The empty format drops the commit's header, so only path names remain; skipping empty
        // parts removes what the final newline would add. The result can be compared with an exact
        // list.
        return git(m_site, {"show", "--name-only", "--format=", "HEAD"}).split('\n', Qt::SkipEmptyParts);
    }
};

const QString hallo = "src/content/blog/hallo-welt.md";
const QString ueber = "src/content/blog/ueber-uns.md";

TEST_F(SiteModelGitStateIntegration, OwnSavesAreCommittedAndForeignChangesNever)
{
    // Not openAnnasSite(): the foreign changes must lie on disk before the model first looks at
    // the site.
    makeGitSite();
    helperKnowsAnna();
    // Changed by someone else before the opening: hallo-welt.md and a note.
    writeText(m_site + "/" + hallo, readText(m_site + "/" + hallo) + "\nFremd.\n");
    writeText(m_site + "/notiz.txt", "fremd");
    openGitSite();
    ASSERT_TRUE(settle());

    select(ueber);
    change("title", JSONValue("Über den Verein"));
    awaitTask(m_model->save());
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(headMessage(), "Geändert: Über den Verein");
    // The exact list matters here: hallo-welt.md is tracked and modified too, so a commit of
    // everything changed would name both files.
    EXPECT_EQ(committedFiles(), QStringList{ueber});
    EXPECT_FALSE(m_model->git()->unpublished().contains("notiz.txt"));
    EXPECT_FALSE(m_model->git()->unpublished().contains(hallo));

    // Once the window writes the foreign file itself, it is its own.
    select(hallo);
    change("title", JSONValue("Hallo zusammen"));
    awaitTask(m_model->save());
    EXPECT_EQ(committedFiles(), QStringList{hallo});
    // The save keeps the foreign line in the body, so it goes into this commit together with the
    // new title.
    EXPECT_TRUE(readText(m_site + "/" + hallo).contains("Fremd."));
    // Only the untracked note is left; hallo-welt.md no longer shows as modified.
    EXPECT_EQ(git(m_site, {"status", "--porcelain"}), "?? notiz.txt");

    // The background synchronisation uploads the draft.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(onServer("entwurf", hallo).contains("Hallo zusammen"));
    EXPECT_EQ(m_model->status(), "Im Entwurf gesichert und hochgeladen (noch nicht veröffentlicht)");
    // The two files are the two saved entries. The note is not counted, as it was never committed.
    EXPECT_EQ(m_model->git()->gitInfo(), "2 Dateien im Entwurf, nicht veröffentlicht");
}

// A saved project file is committed by the refresh that follows the save,
// and the status says it is in the draft, not yet published.
TEST_F(SiteModelGitStateIntegration, SavedProjectFilesAreCommittedAndSaySo)
{
    openAnnasSite();
    struct Case
    {
        QString path;
        QString status;
    };
    const std::vector<Case> cases{
        {"src/pages/index.astro",
         "Gesichert (noch nicht veröffentlicht) · 1 Zeile geändert · Code prüft erst der Build von Astro"},
        {"src/content.config.ts", "Gesichert (noch nicht veröffentlicht) · 1 Zeile geändert · Schemas ändern sich "
                                  "in der App erst nach `astro sync`"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_model->showProjectFile(c.path);
        ASSERT_EQ(m_model->selectedFile(), c.path);
        // Swaps the first line and keeps the rest: "a\nb\n" becomes "// neu\nb\n". The number of
        // lines stays the same, which is why both expected texts say "1 Zeile geändert".
        const QString text = "// neu\n" + m_model->fileText().section('\n', 1);
        m_model->setFileText(text);
        awaitTask(m_model->save());
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        EXPECT_EQ(m_model->status(), c.status);
        EXPECT_EQ(readText(m_site + "/" + c.path), text);
        EXPECT_EQ(committedFiles(), QStringList{c.path});
        // An empty status right after the awaited save shows that the commit belongs to the save's
        // task and needs no settle().
        EXPECT_EQ(git(m_site, {"status", "--porcelain"}), "");
        EXPECT_TRUE(m_model->git()->unpublished().contains(c.path));
        EXPECT_FALSE(m_model->hasChanges());
    }
}

// With .gitignore gone, Git itself would offer the generated folders for committing, so only the
// model's own rule can keep them out.
TEST_F(SiteModelGitStateIntegration, GeneratedFilesStayOutOfOwnCommits)
{
    makeGitSite();
    helperKnowsAnna();
    QFile::remove(m_site + "/.gitignore");
    // The deletion is committed before the opening so that it cannot turn up among the files of
    // the save checked below.
    git(m_site, {"commit", "-q", "-am", "Ohne gitignore"});
    openGitSite();
    ASSERT_TRUE(settle());
    writeText(m_site + "/node_modules/x/index.js", "x");
    writeText(m_site + "/dist/index.html", "<p>");
    writeText(m_site + "/.astro/types.d.ts", "export {}");
    // The exception inside .astro: collection schemas are committed, while types.d.ts next to them
    // is not.
    writeText(m_site + "/.astro/collections/neu.schema.json", "{}");
    select(ueber);
    change("title", JSONValue("Über"));
    awaitTask(m_model->save());
    QStringList files = committedFiles();
    files.sort();
    EXPECT_EQ(files, (QStringList{".astro/collections/neu.schema.json", ueber}));
    EXPECT_EQ(m_model->git()->unpublished().size(), 2);

    // Folder names count only at the root and only as whole names: "dist/x.html" is generated,
    // "src/dist/x.md" and "distant.md" are not.
    for (const auto &[path, generated] : std::vector<std::pair<QString, bool>>{
             {"node_modules", true}, {"node_modules/a/b.js", true}, {"dist/x.html", true}, {".astro/types.d.ts", true},
             {".astro/collections/a.schema.json", false}, {"src/dist/x.md", false}, {"distant.md", false}}) {
        EXPECT_EQ(GeneratedPaths::isGenerated(path), generated) << path.toStdString();
    }
}

TEST_F(SiteModelGitStateIntegration, SavesInQuickSuccessionSynchroniseOnce)
{
    // 300 ms must outlast the gap between two saves. If the timer fired in between, there would be
    // more than one synchronisation.
    openAnnasSite({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    // Counts from before the first save, so the expected 2 also requires that the saves themselves
    // do not switch busy on and off.
    QSignalSpy busy(m_model.get(), &SiteModel::isBusyChanged);
    select(ueber);
    for (const QString &title : {"Eins", "Zwei", "Drei"}) {
        change("title", JSONValue(title));
        awaitTask(m_model->save());
        EXPECT_TRUE(m_model->git()->draftSyncTask()->isActive());
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(busy.count(), 2) << "one synchronisation: busy on and off once";
    EXPECT_TRUE(onServer("entwurf", ueber).contains("title: Drei"));
}

TEST_F(SiteModelGitStateIntegration, SynchronisationWaitsForUnsavedEdits)
{
    openAnnasSite({std::chrono::milliseconds(0), std::chrono::milliseconds(50)});
    select(ueber);
    change("title", JSONValue("Ungesichert"));
    m_model->setStatus("vorher");

    // False stands for a synchronisation asked for by hand, which explains itself in the status;
    // true is the quiet kind.
    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_EQ(m_model->status(), "Erst sichern, dann abgleichen");
    // A quiet one tries again later, as long as the edits are unsaved.
    awaitTask(m_model->git()->syncDraft(true));
    EXPECT_TRUE(m_model->git()->draftSyncTask()->isActive());
    EXPECT_EQ(m_model->git()->draftSyncTask()->interval(), 50);
    // Two timeouts and a timer that is active again prove that each failed try arms the next one,
    // not just the first.
    QSignalSpy retries(m_model->git()->draftSyncTask(), &QTimer::timeout);
    EXPECT_TRUE(QTest::qWaitFor([&] { return retries.count() >= 2 && m_model->git()->draftSyncTask()->isActive(); }, 5000))
        << "retried again and again";

    // A manual one while another Git operation runs does nothing at all.
    m_model->revert();
    // After revert() nothing is unsaved, so a retry still pending would now go through and disturb
    // the checks below.
    m_model->git()->draftSyncTask()->stop();
    m_model->setStatus("vorher");
    {
        // Keeps the model busy until the closing brace; the same call after it finds the model
        // free and runs.
        const BusyScope busy(*m_model);
        awaitTask(m_model->git()->syncDraft(false));
        EXPECT_EQ(m_model->status(), "vorher");
    }

    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_EQ(m_model->status(), "Auf dem neuesten Stand");
    // The marker shows that a quiet synchronisation leaves the status alone even when it succeeds.
    m_model->setStatus("vorher");
    awaitTask(m_model->git()->syncDraft(true));
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_EQ(m_model->git()->gitInfo(), "Alles veröffentlicht");
}

TEST_F(SiteModelGitStateIntegration, ConflictsAreAskedAndDecided)
{
    openAnnasSite();
    cloneOther();
    // Built from the local text before the own edit, so both sides change the same title line
    // starting from the same base.
    otherPushes(ueber, readText(m_site + "/" + ueber).replace("title: Über uns", "title: Über die anderen").toUtf8());
    select(ueber);
    change("title", JSONValue("Über mich"));
    m_model->git()->draftSyncTask()->stop();
    awaitTask(m_model->save());
    // The save has armed the timer again. Left running, it could start a quiet synchronisation
    // beside the one awaited below.
    m_model->git()->draftSyncTask()->stop();

    // The sheet's side: answered once the question is up.
    QObject::connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, m_model.get(), [model = m_model.get()] {
        // The signal also comes when the question is taken down, and then there is nothing to
        // answer.
        if (!model->git()->pendingConflicts())
            return;
        MergeAnswers answers;
        for (const MergeConflict &conflict : *model->git()->pendingConflicts())
            answers[conflict.id()] = MergeChoice::local;
        // Queued, so the answer arrives from the event loop after the signal has returned. The
        // answers are captured by copy because the local map is gone by then.
        QMetaObject::invokeMethod(model, [model, answers] { model->git()->answer(answers); }, Qt::QueuedConnection);
    });
    awaitTask(m_model->git()->syncDraft(false));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_TRUE(m_model->status().startsWith("Mit Änderungen anderer zusammengeführt und hochgeladen"))
        << m_model->status().toStdString();
    EXPECT_TRUE(onServer("entwurf", ueber).contains("title: Über mich"));
    EXPECT_FALSE(m_model->git()->pendingConflicts());
}

TEST_F(SiteModelGitStateIntegration, DecliningOrClosingLeavesTheConflictsOpen)
{
    openAnnasSite();
    cloneOther();
    otherPushes(ueber, readText(m_site + "/" + ueber).replace("title: Über uns", "title: Über die anderen").toUtf8());
    select(ueber);
    change("title", JSONValue("Über mich"));
    m_model->git()->draftSyncTask()->stop();
    awaitTask(m_model->save());
    m_model->git()->draftSyncTask()->stop();
    // Taken after the save: this is the own commit with "Über mich", to which HEAD is compared at
    // the end.
    const QString head = git(m_site, {"rev-parse", "HEAD"});

    QObject::connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, m_model.get(), [model = m_model.get()] {
        // Answering with nullopt declines. The connection is single-shot, so it does not also
        // decline the second question, where the window closes instead.
        if (model->git()->pendingConflicts())
            QMetaObject::invokeMethod(model, [model] { model->git()->answer(std::nullopt); }, Qt::QueuedConnection);
    }, Qt::SingleShotConnection);
    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_EQ(m_model->status(), "Nicht hochgeladen: 1 offene Konflikte. Deine Änderungen sind auf diesem Computer "
                                 "gesichert; „Abgleichen“ fragt erneut.");
    EXPECT_FALSE(m_model->isBusy());

    // The window closes while the question is up: the synchronisation
    // ends as cancelled, and nothing is committed half-way.
    QObject::connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, m_model.get(), [model = m_model.get()] {
        if (model->git()->pendingConflicts())
            QMetaObject::invokeMethod(model, [model] { model->git()->windowClosed(); }, Qt::QueuedConnection);
    });
    m_model->setStatus("vorher");
    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_FALSE(m_model->isBusy());
    EXPECT_FALSE(m_model->git()->pendingConflicts());
    EXPECT_FALSE(m_model->errorMessage());
    // HEAD is still the own commit, so no merge was recorded, and the server still holds the other
    // side's title.
    EXPECT_EQ(git(m_site, {"rev-parse", "HEAD"}), head);
    EXPECT_TRUE(onServer("entwurf", ueber).contains("title: Über die anderen"));
    // No synchronisation starts any more.
    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_EQ(m_model->status(), "vorher");
}

TEST_F(SiteModelGitStateIntegration, IncomingChangesToTheOpenEntry)
{
    openAnnasSite();
    cloneOther();
    const QString base = readText(m_site + "/" + hallo);

    // Without edits the entry is read again.
    select(hallo);
    otherPushes(hallo, QString(base).replace("title: Hallo Welt", "title: Hallo von drüben").toUtf8());
    awaitTask(m_model->git()->syncDraft(false));
    EXPECT_EQ(m_model->draft().at("title"), JSONValue("Hallo von drüben"));

    // Edits made while a synchronisation brings in others' changes stay, and
    // the save merges: fields one by one, the body line by line.
    const QString theirs = readText(other() + "/" + hallo);
    QString next = theirs;
    // Chosen not to overlap with the edits below: they change author and append at the end, the
    // window changes title and adds a line at the start.
    next.replace("author: anna", "author: bert").append("Ein Absatz von drüben.\n");
    otherPushes(hallo, next.toUtf8());
    bool edited = false;
    QObject::connect(m_model.get(), &SiteModel::isBusyChanged, m_model.get(), [&, model = m_model.get()] {
        // The edit has to fall after the synchronisation has begun: unsaved edits present
        // beforehand would make it stop with "Erst sichern, dann abgleichen". The flag limits it
        // to the first switch to busy.
        if (!model->isBusy() || edited)
            return;
        edited = true;
        JSONValue::Object draft = model->draft();
        draft["title"] = JSONValue("Mein Titel");
        model->setDraft(draft);
        model->setBody("Mein erster Satz.\n" + model->body());
    });
    awaitTask(m_model->git()->syncDraft(false));
    // Without this check the test could go on although no edit ever met the synchronisation.
    ASSERT_TRUE(edited);
    EXPECT_TRUE(m_model->hasChanges());
    EXPECT_EQ(m_model->draft().at("title"), JSONValue("Mein Titel"));
    awaitTask(m_model->save());
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    const QString written = readText(m_site + "/" + hallo);
    EXPECT_TRUE(written.contains("title: Mein Titel")) << written.toStdString();
    EXPECT_TRUE(written.contains("author: bert")) << written.toStdString();
    EXPECT_TRUE(written.contains("Mein erster Satz.")) << written.toStdString();
    EXPECT_TRUE(written.contains("Ein Absatz von drüben.")) << written.toStdString();
    EXPECT_FALSE(m_model->hasChanges());
}

TEST_F(SiteModelGitStateIntegration, OverlappingBodyEditsAreNotWritten)
{
    openAnnasSite();
    cloneOther();
    select(hallo);
    const QString theirs =
        readText(m_site + "/" + hallo).replace("Der erste Text auf diesem Blog.", "Der Text von drüben.");
    otherPushes(hallo, theirs.toUtf8());
    bool edited = false;
    QObject::connect(m_model.get(), &SiteModel::isBusyChanged, m_model.get(), [&, model = m_model.get()] {
        if (!model->isBusy() || edited)
            return;
        edited = true;
        // Replaces the very sentence the other side replaced, so a merge line by line cannot keep
        // both.
        model->setBody(QString(model->body()).replace("Der erste Text auf diesem Blog.", "Mein Text."));
    });
    awaitTask(m_model->git()->syncDraft(false));
    ASSERT_TRUE(edited);
    awaitTask(m_model->save());
    EXPECT_EQ(m_model->errorMessage(),
              "Der Text wurde inzwischen beim Abgleich geändert, an denselben Stellen wie von dir. Deine Fassung "
              "bleibt im Editor; erneut sichern überschreibt die andere Fassung.");
    // The refused save leaves the other version on disk unchanged, while the own text stays in the
    // editor as an unsaved change; neither side is lost.
    EXPECT_EQ(readText(m_site + "/" + hallo), theirs);
    EXPECT_TRUE(m_model->hasChanges());
    EXPECT_TRUE(m_model->body().contains("Mein Text."));
}

} // namespace

/*
 * Exercises what happens to unsaved edits when the user saves, reverts, closes a window or quits
 * the application. Each test opens fresh copies of the fixture site, edits an entry through the
 * window's model and then triggers the action. A recording presenter supplies the dialog answers
 * and keeps the requests, so the tests can check both the wording and how often the user was
 * asked. Answers must be set before the action that raises the question. Saving and closing finish
 * asynchronously, so results are read only after waiting for them.
 */
#include "App/RavelsundDuvadidApp.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::awaitTask;

namespace {

// Windows of the real application over copies of the "verein" fixture: one
// edit of a Markdown entry saves; one of a TOML entry cannot be saved.
class ClosingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings persist between windows and tests, so they are cleared before and after each
        // test.
        QSettings().clear();
        MainWindow::setDidAutoOpen(true);
    }
    void TearDown() override { QSettings().clear(); }

    // Copies the site and then adds its collection schemas from ".astro/collections" in a second
    // step. With the schemas in place the site can open without first running its tools to produce
    // them. Each name gives a separate folder, so one test can hold several copies.
    QString copyVerein(const QString &name)
    {
        const QString target = QDir(m_folder.path()).filePath(name);
        QDir().mkpath(target);
        QString reason;
        EXPECT_TRUE(Testing::copyFixtureSite(QStringLiteral("verein"), target, false, &reason)) << reason.toStdString();
        const QDir schemas(Testing::fixtureSitePath(QStringLiteral("verein")) + QStringLiteral("/.astro/collections"));
        QDir().mkpath(target + QStringLiteral("/.astro/collections"));
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), target + QStringLiteral("/.astro/collections/") + file);
        return target;
    }

    // Opens a copy of the site in the window and selects one entry.
    void openAndSelect(MainWindow &window, const QString &name, const QString &entry)
    {
        const QString site = copyVerein(name);
        // Runs the opening to its end, so the root can be checked directly afterwards.
        awaitTask(window.model().siteOpening()->open(site));
        ASSERT_TRUE(window.model().root().has_value());
        window.model().setSelectedEntry(entry);
        // The entry's text arrives later than the selection. An edit made before that would not
        // start from the file's content.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.model().loadedText().isEmpty(); }, 10000));
    }

    // Appends to the current body instead of replacing it, so the result differs from the loaded
    // text and the new paragraph can be searched for in the file.
    static void editBody(MainWindow &window)
    {
        window.model().setBody(window.model().body() + QStringLiteral("\nNeuer Absatz.\n"));
    }

    // Changes one field in a copy of the draft and hands the whole object back; the other fields
    // keep their values.
    static void editDraft(MainWindow &window)
    {
        JSONValue::Object draft = window.model().draft();
        draft[QStringLiteral("name")] = JSONValue(QStringLiteral("Neues Bootshaus"));
        window.model().setDraft(draft);
    }

    QTemporaryDir m_folder;
};

// The two entries stand for the two outcomes: the Markdown file can be written, while the TOML
// file is read-only for the app and makes saving fail.
const QString markdownEntry = QStringLiteral("src/content/news/eintrag-1.md");
const QString tomlEntry = QStringLiteral("src/content/orte/bootshaus.toml");

} // namespace

TEST_F(ClosingTest, SaveAndRevertFollowTheUnsavedChanges)
{
    MainWindow window;
    window.show();
    openAndSelect(window, QStringLiteral("verein"), markdownEntry);
    auto *save = window.findChild<QToolButton *>(QStringLiteral("saveButton"));
    auto *revert = window.findChild<QToolButton *>(QStringLiteral("revertButton"));
    ASSERT_TRUE(save && revert);
    // Nothing is edited yet, so both buttons start disabled.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(revert->isEnabled());
    EXPECT_EQ(save->text(), QStringLiteral("Sichern"));
    EXPECT_TRUE(save->toolTip().contains(QStringLiteral("Sicherung")));

    // Kept to show that reverting restores the exact body from before the edit.
    const QString before = window.model().body();
    editBody(window);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(revert->isEnabled());
    revert->click();
    EXPECT_EQ(window.model().body(), before);
    EXPECT_FALSE(save->isEnabled());

    // The revert removed the first edit, so a second one is needed to have something to save.
    editBody(window);
    save->click();
    // The click only starts the save; the file is read once the model reports no changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.model().hasChanges(); }, 10000));
    QFile file(QDir(*window.model().root()).filePath(markdownEntry));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Neuer Absatz."));
}

TEST_F(ClosingTest, ClosingSavesFirstAndStaysOpenWhenSavingFails)
{
    RecordingDialogPresenter presenter;
    {
        // Created on the heap because a window that closes deletes itself; the QPointer below
        // turns null when that happens.
        auto *window = new MainWindow;
        window->show();
        openAndSelect(*window, QStringLiteral("gut"), markdownEntry);
        // The path is worked out now, since neither the window nor its model may be used after the
        // close.
        const QString file = QDir(*window->model().root()).filePath(markdownEntry);
        editBody(*window);
        QPointer<MainWindow> alive(window);
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000)) << "saved, then closed";
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("Neuer Absatz."));
        // A close whose save succeeds asks nothing.
        EXPECT_TRUE(presenter.requests.isEmpty());
    }

    auto *window = new MainWindow;
    window->show();
    openAndSelect(*window, QStringLiteral("toml"), tomlEntry);
    editDraft(*window);
    QPointer<MainWindow> alive(window);
    // The answer is in place before the close, because the question comes up while the close is
    // being handled.
    presenter.answers = {QStringLiteral("Nicht schließen")};
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.requests.size() == 1; }, 10000));
    // The request is recorded before its answer takes effect. The short wait gives a wrongly
    // continued close time to delete the window before the checks below.
    QTest::qWait(50);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->model().hasChanges());
    // This reference is used only until the next close, which adds a second request to the list
    // and may move its elements.
    const AlertRequest &question = presenter.requests[0];
    EXPECT_EQ(question.title, QStringLiteral("Änderungen in „%1“ ließen sich nicht sichern").arg(window->windowTitle()));
    EXPECT_TRUE(question.message.startsWith(QStringLiteral("TOML kann die App nur lesen")));
    ASSERT_EQ(question.buttons.size(), 2);
    EXPECT_EQ(question.buttons[1].text, QStringLiteral("Trotzdem schließen"));
    EXPECT_FALSE(window->model().errorMessage().has_value()) << "the failure is not shown twice";

    presenter.answers = {QStringLiteral("Trotzdem schließen")};
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
    // The refused close settled nothing for later: the second attempt tries to save again and asks
    // again, which makes two requests in total.
    EXPECT_EQ(presenter.requests.size(), 2);
}

TEST_F(ClosingTest, ClosingAfterTheQuestionAboutTheFileOnDiskWasCancelledSaysSo)
{
    RecordingDialogPresenter presenter;
    auto *window = new MainWindow;
    window->show();
    openAndSelect(*window, QStringLiteral("geaendert"), markdownEntry);
    editBody(*window);
    QFile other(QDir(*window->model().root()).filePath(markdownEntry));
    // Overwrites the file behind the app's back while the window holds an unsaved edit, so both
    // versions differ from what was loaded.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("---\ntitle: Von woanders\n---\n");
    other.close();
    // Closing before the model has noticed the change would skip the question this test is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().changedOnDisk(); }, 5000));

    QPointer<MainWindow> alive(window);
    // Two questions follow each other, and the answers are used in that order: the first cancels
    // the save over the changed file, the second keeps the window open.
    presenter.answers = {QStringLiteral("Abbrechen"), QStringLiteral("Nicht schließen")};
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.requests.size() == 2; }, 10000));
    EXPECT_TRUE(presenter.requests[0].title.endsWith(QStringLiteral("wurde außerhalb von Ravelsund geändert")));
    // The second question has to name the cancelled save as its reason, not a write error.
    EXPECT_EQ(presenter.requests[1].message,
              QStringLiteral("Das Sichern wurde abgebrochen. Deine Änderungen sind noch nicht gesichert."));
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(window->model().hasChanges());

    // The edit is still unsaved and the file still differs, so closing again leads through the
    // same two questions; this time the second answer gives up the edit.
    presenter.answers = {QStringLiteral("Abbrechen"), QStringLiteral("Trotzdem schließen")};
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
}

TEST_F(ClosingTest, QuittingSavesEveryWindowAndAsksOnlyAboutTheOnesThatFailed)
{
    RecordingDialogPresenter presenter;
    RavelsundDuvadidApp app;
    // The count adds up over the whole test: 1 after the idle quit, still 1 after the declined one
    // and 2 after the last.
    QSignalSpy quitting(&app, &RavelsundDuvadidApp::quitting);

    // Nothing unsaved: quits at once without a question.
    MainWindow *idle = app.newMainWindow();
    awaitTask(app.requestQuit());
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_TRUE(presenter.requests.isEmpty());
    // Lets queued events run before new windows are made. The idle window is not used after this
    // point.
    QTest::qWait(10);
    Q_UNUSED(idle)

    MainWindow *good = app.newMainWindow();
    openAndSelect(*good, QStringLiteral("gut"), markdownEntry);
    MainWindow *bad = app.newMainWindow();
    openAndSelect(*bad, QStringLiteral("toml"), tomlEntry);
    editBody(*good);
    editDraft(*bad);

    presenter.answers = {QStringLiteral("Nicht beenden")};
    awaitTask(app.requestQuit());
    EXPECT_EQ(quitting.count(), 1) << "\"Nicht beenden\" keeps the application";
    // Declining to quit does not undo the saves: the good window's edit is already on disk, and
    // only the failed one stays unsaved.
    EXPECT_FALSE(good->model().hasChanges());
    EXPECT_TRUE(bad->model().hasChanges());
    ASSERT_EQ(presenter.requests.size(), 1);
    const AlertRequest &question = presenter.requests[0];
    EXPECT_EQ(question.title, QStringLiteral("Nicht alles ließ sich sichern"));
    EXPECT_TRUE(question.message.startsWith(bad->windowTitle() + QStringLiteral(": TOML kann die App nur lesen")));
    // The message lists failures as "window title: reason", so the saved window's title followed
    // by a colon must not appear.
    EXPECT_FALSE(question.message.contains(good->windowTitle() + QStringLiteral(":")));
    EXPECT_TRUE(question.message.endsWith(QStringLiteral("\n\nBeim Beenden gehen diese Änderungen verloren.")));
    EXPECT_EQ(question.buttons[0].text, QStringLiteral("Nicht beenden"));

    presenter.answers = {QStringLiteral("Trotzdem beenden")};
    awaitTask(app.requestQuit());
    EXPECT_EQ(quitting.count(), 2);
    // Lets queued events run before the application's list of windows is read.
    QTest::qWait(10);
    EXPECT_TRUE(app.mainWindows().empty());
}

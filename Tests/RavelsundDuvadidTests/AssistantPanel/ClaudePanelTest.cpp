// The assistant panel over a copy of the blog fixture, with an in-process
// scripted backend standing in for the agent.
#include "Model/Assistant/SiteAssistant.h"
#include "AssistantPanel/AttachmentStrip.h"
#include "AssistantPanel/ChangesBox.h"
#include "AssistantPanel/ClaudePanel.h"
#include "Assistant/ClaudeSession.h"
#include "AssistantPanel/PermissionBox.h"
#include "AssistantPanel/PromptField.h"
#include "AssistantPanel/TranscriptModel.h"
#include "Model/SiteFixture.h"
#include "Model/Lists/SidebarItem.h"
#include "Assistant/ScriptedBackend.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Platform/ContentUnavailableView.h"

#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

using RowKind = TranscriptModel::RowKind;

// Gives each test its own home folder, a copy of the blog site, an opened model and one visible
// panel. Tests push a script into `scripts` before they send, then read what the backend was given
// from `record`.
class ClaudePanelTest : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        // Tests here write "claudeSiteWide" and "claude.model", so the settings are emptied before
        // the panel is built. Otherwise one test's choice would carry over into the next.
        QSettings().clear();
        // The environment belongs to the whole process, so the real HOME is kept for TearDown to
        // put back.
        oldHome = qgetenv("HOME");
        home = m_folder.filePath("home");
        qputenv("HOME", home.toUtf8());
        // The search for the program must find this stub under the redirected HOME, so it has to
        // exist before the model is made. Its content does nothing, because the factory below
        // supplies the backend.
        writeProgram(home + "/.local/bin/claude", "#!/bin/sh\n");
        site = copySite("blog");
        model = makeModel();
        openSite(*model, site);
        // Must be installed before a test sends anything. The backend kind is ignored, and every
        // backend made gets the same two shared pointers, so the prompts and contexts of several
        // runs collect in one record.
        model->assistant()->claude()->setBackendFactory(
            [this](AssistantBackendKind) { return std::make_unique<ScriptedBackend>(record, scripts); });
        panel = std::make_unique<ClaudePanel>(model.get());
        panel->resize(320, 640);
        // Many checks ask isVisible(), which is false for a child of a hidden window, so the panel
        // has to be shown.
        panel->show();
    }
    void TearDown() override
    {
        // The panel was built on a raw pointer to the model, so it is destroyed here, while the
        // model member is still alive.
        panel.reset();
        QSettings().clear();
        SiteFixture::TearDown();
        qputenv("HOME", oldHome);
    }

    void select(std::optional<SidebarItem> item) { model->setSidebarSelection(std::move(item)); }

    // Sends through the panel and waits until the turn ended.
    void sendAndWait(const QString &text)
    {
        // The turn starts asynchronously, and isRunning() is still false just after send().
        // Waiting for the first item proves that the turn began; without it the second wait could
        // succeed before anything ran. The task count covers work that goes on after the backend
        // stops. A failed ASSERT leaves only this helper, and the calling test carries on.
        panel->setPrompt(text);
        panel->send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->assistant()->claude()->items().empty(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->assistant()->claude()->isRunning() && SiteModel::runningTasks() == 0; }, 20000));
    }

    // A script that stays running until released.
    std::shared_ptr<bool> holdNextRun(std::function<void(const AssistantBackend::Emit &)> before = {},
                                      std::function<QCoro::Task<>(const AssistantContext &)> during = {})
    {
        // The flag is shared between the test and the script, so either may outlive the other. The
        // caller must set it to true, or the run never ends.
        auto release = std::make_shared<bool>(false);
        scripts->push_back([release, before, during](const QString &, const AssistantContext &context,
                                                     const AssistantBackend::Emit &report) -> QCoro::Task<> {
            // An empty std::function tests false, so both hooks are optional. `before` reports its
            // events in one go, while `during` is awaited and may suspend, for instance until the
            // user answers a question.
            if (before)
                before(report);
            if (during) {
                QCoro::Task<> task = during(context);
                co_await std::move(task);
            }
            while (!*release) {
                // Suspending for 10 ms at a time returns control to the event loop, so the panel
                // keeps handling input while the run is held.
                QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(10));
                co_await std::move(pause);
            }
        });
        return release;
    }

    // Gives the text of the running row only if that row is the last one. An empty result
    // therefore means that no run is shown at the end of the transcript.
    QString runningText() const
    {
        const auto &rows = panel->transcript()->rows();
        return !rows.empty() && rows.back().kind == RowKind::running ? rows.back().text : QString();
    }

    QByteArray oldHome;
    QString home;
    QString site;
    std::shared_ptr<SiteModel> model;
    std::unique_ptr<ClaudePanel> panel;
    std::shared_ptr<ScriptedBackend::Record> record = std::make_shared<ScriptedBackend::Record>();
    std::shared_ptr<std::vector<ScriptedBackend::Script>> scripts =
        std::make_shared<std::vector<ScriptedBackend::Script>>();
};

TEST_F(ClaudePanelTest, ScopeFollowsTheSidebarUntilAConversationBegins)
{
    struct Case
    {
        const char *name;
        std::optional<SidebarItem> item;
        bool wideSetting;
        // Besides the label, this text decides which segment must be checked and what collection()
        // must return, so one column drives three expectations.
        QString subtitle;
        bool choosable;
    };
    // Only a writable collection, or a folder inside one, offers a choice. The folder "reisen"
    // narrows nothing: its scope is the whole of "blog". The last row shows that the stored
    // setting wins over the selection but leaves the choice open.
    const std::vector<Case> cases{
        {"nothing", std::nullopt, false, "für die ganze Website", false},
        {"trash", SidebarItem::trash(), false, "für die ganze Website", false},
        {"media", SidebarItem::media(), false, "für die ganze Website", false},
        {"pages", SidebarItem::pages(), false, "für die ganze Website", false},
        {"project file", SidebarItem::project("src"), false, "für die ganze Website", false},
        {"collection info", SidebarItem::collectionInfo("blog"), false, "für die ganze Website", false},
        // A collection whose entries live in one data file cannot be written.
        {"data file collection", SidebarItem::collection("authors"), false, "für die ganze Website", false},
        {"collection", SidebarItem::collection("blog"), false, "für „blog“", true},
        {"folder of a collection", SidebarItem::inFolder("blog", "reisen"), false, "für „blog“", true},
        {"collection, Website chosen", SidebarItem::collection("blog"), true, "für die ganze Website", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written first, so the panel finds both values in place when the selection
        // changes.
        QSettings().setValue("claudeSiteWide", c.wideSetting);
        select(c.item);
        EXPECT_EQ(panel->subtitleLabel()->text(), c.subtitle);
        EXPECT_EQ(panel->websiteSegment()->isChecked(), c.subtitle == "für die ganze Website");
        EXPECT_EQ(panel->websiteSegment()->isEnabled(), c.choosable);
        EXPECT_EQ(panel->canChoose(), c.choosable);
        // Traced for the last row: "blog" is selected and the setting is true, so the subtitle
        // names the whole website, the website segment is checked and enabled, and collection() is
        // empty.
        EXPECT_EQ(panel->collection(), c.subtitle == "für „blog“" ? std::optional<QString>("blog") : std::nullopt);
        EXPECT_FALSE(panel->isUnavailable());
    }
}

TEST_F(ClaudePanelTest, TheConversationKeepsItsScopeAndANewOneFollowsTheSidebar)
{
    select(SidebarItem::collection("blog"));
    scripts->push_back([](const QString &, const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
        report(ClaudeEvent{ClaudeEvent::Text{"Erledigt."}});
        co_return;
    });
    sendAndWait("Schreib etwas");
    // The scope handed to the backend carries the collection's folder relative to the site, not
    // its name: "blog" becomes "src/content/blog".
    EXPECT_EQ(record->contexts.at(0).scope, ClaudeScope::collection("src/content/blog"));

    // By itself this selection would mean the whole website, as the table in the previous test
    // shows. The conversation that has begun holds on to "blog".
    select(SidebarItem::media());
    EXPECT_EQ(panel->subtitleLabel()->text(), "für „blog“");
    EXPECT_FALSE(panel->collectionSegment()->isEnabled());
    EXPECT_EQ(panel->collectionSegment()->toolTip(), "Für einen anderen Bereich ein neues Gespräch beginnen");
    EXPECT_EQ(panel->promptField()->placeholderText(), "Nachfragen, z. B. „kürzer“ …");
    // Clicking a disabled button does nothing, so the test stops here rather than fail
    // misleadingly further down.
    ASSERT_TRUE(panel->newConversationButton()->isEnabled());

    // Starting afresh drops the kept scope. The sidebar still stands on the media, so the new
    // conversation covers the whole website.
    panel->newConversationButton()->click();
    EXPECT_EQ(panel->subtitleLabel()->text(), "für die ganze Website");
    EXPECT_EQ(panel->promptField()->placeholderText(), "Auftrag an Claude …");
    EXPECT_EQ(panel->transcript()->rows().front().kind, RowKind::intro);
    EXPECT_TRUE(panel->transcript()->rows().front().text.startsWith("Beschreibe, was Claude an der Website tun soll"));
    // With only the intro row there is nothing to leave behind, so the button is off again.
    EXPECT_FALSE(panel->newConversationButton()->isEnabled());
}

TEST_F(ClaudePanelTest, PickersWriteTheirSettingsAndEveryPanelFollows)
{
    select(SidebarItem::collection("blog"));
    // A second panel on the same model. Nothing connects the two directly, so a click in one must
    // reach the other through the shared state.
    ClaudePanel other(model.get());
    panel->websiteSegment()->click();
    EXPECT_TRUE(QSettings().value("claudeSiteWide").toBool());
    EXPECT_TRUE(other.websiteSegment()->isChecked());
    panel->collectionSegment()->click();
    EXPECT_FALSE(QSettings().value("claudeSiteWide").toBool());
    EXPECT_EQ(other.subtitleLabel()->text(), "für „blog“");

    QStringList titles;
    for (int i = 0; i < panel->modelPicker()->count(); ++i)
        titles << panel->modelPicker()->itemText(i);
    EXPECT_EQ(titles, QStringList({"Standard", "Opus", "Sonnet", "Haiku"}));
    // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
    // signal is sent by hand. Index 2 in the list above is "Sonnet", which is stored as "sonnet".
    panel->modelPicker()->setCurrentIndex(2);
    emit panel->modelPicker()->activated(2);
    EXPECT_EQ(QSettings().value("claude.model").toString(), "sonnet");
    EXPECT_EQ(other.modelPicker()->currentText(), "Sonnet");
}

TEST_F(ClaudePanelTest, RunningRowRowSymbolsAndTheModelOfTheNextTask)
{
    select(SidebarItem::collection("blog"));
    // The live text is reported last. Once the test sees it, the tool, denied and note events
    // before it have been handled too.
    auto release = holdNextRun([](const AssistantBackend::Emit &report) {
        report(ClaudeEvent{ClaudeEvent::Tool{"t1", "Read", "src/content/blog/erster.md"}});
        report(ClaudeEvent{ClaudeEvent::Denied{"t2", "Bash"}});
        report(ClaudeEvent{ClaudeEvent::Note{"Hinweis"}});
        report(ClaudeEvent{ClaudeEvent::TextDelta{"Ich schreibe"}});
    });
    panel->setPrompt("Schreib");
    panel->send();
    // Emptied at once, before the task began.
    EXPECT_EQ(panel->prompt(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->assistant()->claude()->liveText().isEmpty(); }, 20000));
    // The script reported no Started event, so the row still says that the run is starting and
    // names no model.
    EXPECT_EQ(runningText(), "startet …");
    EXPECT_TRUE(panel->stopButton()->isVisible());
    EXPECT_FALSE(panel->sendButton()->isVisible());
    // While a task runs, files cannot be added, but the next text can already be typed.
    EXPECT_FALSE(panel->attachButton()->isEnabled());
    EXPECT_TRUE(panel->promptField()->isEnabled());

    // Return while running keeps the text.
    panel->setPrompt("kürzer");
    QTest::keyClick(panel->promptField(), Qt::Key_Return);
    EXPECT_EQ(panel->prompt(), "kürzer");
    EXPECT_EQ(record->prompts.size(), 1u);

    // A symbol depends only on the kind of row, so several rows of one kind collapse into one
    // entry without losing anything.
    std::map<RowKind, QString> symbols;
    for (const TranscriptModel::Row &row : panel->transcript()->rows())
        symbols[row.kind] = TranscriptModel::symbol(row.kind);
    EXPECT_EQ(symbols[RowKind::activity], "doc.text.magnifyingglass");
    EXPECT_EQ(symbols[RowKind::denied], "hand.raised");
    EXPECT_EQ(symbols[RowKind::notice], "info.circle");
    EXPECT_EQ(symbols[RowKind::prompt], "");
    // The running row comes last, so the text being streamed sits one place above it, at
    // rowCount() - 2.
    EXPECT_EQ(panel->transcript()->rows().at(panel->transcript()->rowCount() - 2).text, "Ich schreibe");
    EXPECT_EQ(TranscriptModel::symbol(RowKind::error), "exclamationmark.triangle");
    EXPECT_EQ(TranscriptModel::runningText("sonnet"), "arbeitet (sonnet) …");

    // The model picker stays usable; the choice goes with the next task.
    EXPECT_TRUE(panel->modelPicker()->isEnabled());
    // Index 3 is "Haiku". The current index is not changed here, so the choice has to come from
    // the signal's argument.
    emit panel->modelPicker()->activated(3);
    *release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->assistant()->claude()->isRunning() && SiteModel::runningTasks() == 0; }, 10000));
    // The first task was sent before the choice was made, and its context is not changed
    // afterwards.
    EXPECT_EQ(record->contexts.at(0).model, "");
    scripts->push_back([](const QString &, const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
        report(ClaudeEvent{ClaudeEvent::Started{"s", "claude-haiku"}});
        co_return;
    });
    // No new text is set: this sends the "kürzer" that was kept while the first task ran.
    panel->send();
    // Two recorded contexts prove that the second run began. Without that condition the wait could
    // end at once, since isRunning() is also false before the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->contexts.size() == 2 && !model->assistant()->claude()->isRunning(); }, 10000));
    EXPECT_EQ(record->contexts.at(1).model, "haiku");
    EXPECT_EQ(panel->prompt(), "");
}

TEST_F(ClaudePanelTest, SendRefusesAndGivesBackWhatWasNotSent)
{
    select(SidebarItem::collection("blog"));
    // Empty or blank text: nothing happens, the text stays.
    for (const QString &text : {QString(), QString(" \n\t ")}) {
        // Spaces, line breaks and tabs count as blank, yet they are neither trimmed nor cleared
        // from the field.
        panel->setPrompt(text);
        QTest::keyClick(panel->promptField(), Qt::Key_Return);
        EXPECT_EQ(panel->prompt(), text);
        EXPECT_FALSE(panel->sendButton()->isEnabled());
    }
    // Umschalt+Return breaks the line.
    panel->setPrompt("Zeile");
    QTest::keyClick(panel->promptField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(panel->prompt(), "Zeile\n");

    // The model refuses (an attachment it cannot read): text and files come back.
    const QString missing = m_folder.filePath("weg.png");
    panel->attach({QUrl::fromLocalFile(missing)});
    panel->setPrompt("Mit Bild");
    panel->send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SiteModel::runningTasks() == 0; }, 10000));
    EXPECT_EQ(panel->prompt(), "Mit Bild");
    EXPECT_EQ(panel->attachments(), QStringList{missing});
    EXPECT_TRUE(record->prompts.empty());
}

TEST_F(ClaudePanelTest, DropsTakeLocalFilesOnceAndRefuseWebAddresses)
{
    // Neither file is created, since attaching looks only at whether the address is local.
    const QString a = m_folder.filePath("a.png");
    const QString b = m_folder.filePath("b.pdf");
    // The result says whether the list held at least one local file. A list with only a web
    // address gives false, while the mixed list below gives true and skips the web address.
    EXPECT_FALSE(panel->attach({QUrl("https://example.org/bild.png")}));
    EXPECT_TRUE(panel->attachments().isEmpty());
    EXPECT_FALSE(panel->attachmentStrip()->isVisible());
    EXPECT_TRUE(panel->attach({QUrl::fromLocalFile(a), QUrl("https://example.org/x"), QUrl::fromLocalFile(b)}));
    EXPECT_TRUE(panel->attach({QUrl::fromLocalFile(a)})); // already there: accepted, kept once
    EXPECT_EQ(panel->attachments(), QStringList({a, b}));
    EXPECT_TRUE(panel->attachmentStrip()->isVisible());
    EXPECT_EQ(panel->attachmentStrip()->files(), QStringList({a, b}));

    // A real drop event over the panel.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/y")});
    // The event only points to the mime data, so `web` must live until delivery is over.
    // sendEvent() delivers synchronously, which lets the result be read on the next line.
    QDropEvent refused(QPointF(20, 20), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(panel->findChild<QWidget *>("dropOutline")->isVisible(), false);

    // The buttons follow the order of the files, so the first one belongs to a.png and b.pdf
    // remains.
    auto *remove = panel->attachmentStrip()->findChildren<QToolButton *>("removeAttachment").first();
    remove->click();
    EXPECT_EQ(panel->attachments(), QStringList{b});
}

TEST_F(ClaudePanelTest, AnswerLinksOpenOnlyWebAddressesThroughTheWorkspace)
{
    // Nothing passes this object to the panel. It takes effect by existing, so it must be created
    // before the first link is opened.
    RecordingWorkspace workspace;
    // Of these four only the https address may reach the workspace. The script, the local file and
    // even the program's own help scheme are dropped without being recorded.
    for (const char *address : {"javascript:alert(1)", "file:///etc/passwd", "ravelsund-help:/x", "https://astro.build/"})
        panel->openLink(QUrl(address));
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>{QUrl("https://astro.build/")});
}

TEST_F(ClaudePanelTest, PermissionBoxAsksWithItsTitleAndAnswers)
{
    struct Case
    {
        const char *kind;
        const char *title;
    };
    // "read" and "search" share one title. A kind without a title of its own, such as "think" or
    // an empty one, gets the general wording.
    for (const Case &c : std::vector<Case>{{"execute", "Claude möchte einen Befehl ausführen"},
                                           {"edit", "Claude möchte eine Datei ändern"},
                                           {"read", "Claude möchte außerhalb der Website lesen"},
                                           {"search", "Claude möchte außerhalb der Website lesen"},
                                           {"delete", "Claude möchte etwas löschen"},
                                           {"move", "Claude möchte etwas verschieben"},
                                           {"fetch", "Claude möchte eine Webseite abrufen"},
                                           {"think", "Claude möchte eine Aktion ausführen"},
                                           {"", "Claude möchte eine Aktion ausführen"}})
        EXPECT_EQ(PermissionBox::askTitle(c.kind), c.title) << c.kind;

    select(SidebarItem::collection("blog"));
    // Stays empty until the question is answered, which is what the wait below looks for. The
    // script shares ownership, so the value outlives this test's scope if an ASSERT leaves early.
    auto answer = std::make_shared<std::optional<AskChoice>>();
    // The script suspends in ask() until a button is pressed. Afterwards the hold loop keeps the
    // run going, so the box can be seen to close because of the answer and not because the turn
    // ended.
    auto release = holdNextRun({}, [answer](const AssistantContext &context) -> QCoro::Task<> {
        QCoro::Task<AskChoice> asking = context.ask(AskRequest{"execute", "npm run build", "Nicht in der Liste", false});
        *answer = co_await std::move(asking);
    });
    panel->setPrompt("Bau");
    panel->send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->permissionBox()->isVisible(); }, 10000));
    EXPECT_EQ(panel->permissionBox()->title(), "Claude möchte einen Befehl ausführen");
    EXPECT_FALSE(panel->permissionBox()->alwaysButton()->isVisible());
    EXPECT_TRUE(panel->permissionBox()->rejectButton()->isVisible());
    // Return answers "Erlauben".
    EXPECT_TRUE(panel->permissionBox()->allowButton()->hasFocus() || !panel->isActiveWindow());
    QTest::keyClick(panel->permissionBox()->allowButton(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 10000));
    EXPECT_EQ(**answer, AskChoice::allowOnce);
    EXPECT_FALSE(panel->permissionBox()->isVisible());
    *release = true;
    // The run is brought to its end before TearDown takes the panel away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->assistant()->claude()->isRunning(); }, 10000));
}

TEST_F(ClaudePanelTest, ChangesBoxListsWhatChangedAndDiscardConfirmsThosePaths)
{
    for (const auto &[path, symbol] : std::vector<std::pair<QString, QString>>{
             {"neu.md", "plus.circle"}, {"alt.md", "minus.circle"}, {"text.md", "pencil.circle"}}) {
        // One set of changes holds all three paths, so the symbol has to come from the list that
        // contains the path.
        ContentSnapshot::Changes changes;
        changes.created = {"neu.md"};
        changes.deleted = {"alt.md"};
        changes.modified = {"text.md"};
        EXPECT_EQ(ChangesBox::symbol(changes, path), symbol);
    }

    select(SidebarItem::collection("blog"));
    EXPECT_FALSE(panel->changesBox()->isVisible());
    // Sorting by name makes the choice of the entry to overwrite repeatable.
    const QStringList entries = QDir(site + "/src/content/blog").entryList({"*.md"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(entries.isEmpty());
    const QString changed = "src/content/blog/" + entries.first();
    // Writes straight to disk during the turn, as an agent would: one new entry and one
    // overwritten entry. The panel is told nothing, so the box must learn of both by comparing the
    // site's content.
    scripts->push_back([this, changed](const QString &, const AssistantContext &,
                                       const AssistantBackend::Emit &) -> QCoro::Task<> {
        writeSiteFile(site, "src/content/blog/von-claude.md",
                      "---\ntitle: Neu von Claude\ndate: 2024-06-01\nauthor: anna\n---\n\nText.\n");
        writeSiteFile(site, changed, "---\ntitle: Geändert\ndate: 2024-06-01\nauthor: anna\n---\n");
        co_return;
    });
    sendAndWait("Schreib");
    ASSERT_TRUE(panel->changesBox()->isVisible());
    QStringList shown;
    QStringList symbols;
    for (QPushButton *button : panel->changesBox()->pathButtons()) {
        // The tooltip carries the full path relative to the site.
        shown << button->toolTip();
        symbols << button->property("symbolName").toString();
    }
    const QStringList expected = QStringList({changed, "src/content/blog/von-claude.md"});
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(symbols, QStringList({"pencil.circle", "plus.circle"}));
    EXPECT_EQ(panel->discardMessage(),
              "Neue Dateien kommen in den Papierkorb, geänderte werden auf den Stand vor dem Gespräch zurückgesetzt:\n" +
                  expected.join('\n'));

    // Cancelled: nothing changes.
    RecordingDialogPresenter presenter;
    panel->changesBox()->discardButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SiteModel::runningTasks() == 0; }, 10000));
    // The size is asserted because the next line reads the first request.
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests[0].title, "Änderungen von Claude verwerfen?");
    EXPECT_TRUE(panel->changesBox()->isVisible());

    // "Fertig" keeps the files and ends the conversation.
    panel->changesBox()->doneButton()->click();
    EXPECT_FALSE(panel->changesBox()->isVisible());
    EXPECT_TRUE(QFileInfo::exists(site + "/src/content/blog/von-claude.md"));
    EXPECT_EQ(panel->transcript()->rows().front().kind, RowKind::intro);
}

TEST_F(ClaudePanelTest, WithoutTheProgramThePlaceholderReplacesTheWorkingArea)
{
    // The panel points to the model, so it has to go before the model is replaced below.
    panel.reset();
    QFile::remove(home + "/.local/bin/claude");
    const QByteArray path = qgetenv("PATH");
    // Removing the stub is not enough: a copy installed on the machine could still be found
    // through PATH. The search belongs to the model, so PATH is narrowed before the new one is
    // made.
    qputenv("PATH", "/usr/bin:/bin");
    model = makeModel();
    openSite(*model, site);
    select(SidebarItem::collection("blog"));
    ClaudePanel fresh(model.get());
    fresh.show();
    EXPECT_FALSE(fresh.isUnavailable()) << "the search has not ended yet";
    // The result is kept and PATH restored before the assertion, because a failing ASSERT returns
    // at once and would leave the narrowed PATH to later tests.
    const bool located = QTest::qWaitFor([&] { return model->assistant()->claude()->located(); }, 30000);
    qputenv("PATH", path);
    ASSERT_TRUE(located);
    EXPECT_TRUE(fresh.isUnavailable());
    EXPECT_EQ(fresh.unavailableView()->title(), "Claude nicht verfügbar");
    EXPECT_TRUE(fresh.unavailableView()->description().startsWith("Claude Code wurde nicht gefunden."));
    EXPECT_EQ(fresh.unavailableView()->symbol(), "sparkles");
    // The header stays.
    EXPECT_EQ(fresh.subtitleLabel()->text(), "für „blog“");
    EXPECT_TRUE(fresh.modelPicker()->isVisible());
}

} // namespace

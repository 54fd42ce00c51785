// The conversation with an in-process scripted backend: transcript rows,
// live text, permission questions, cancelling, resetting and undoing.
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeEvent.h"
#include "Assistant/ClaudeStream.h"
#include "Assistant/ClaudeSession.h"
#include "ScriptedBackend.h"
#include "Support/AwaitTask.h"

#include <QCoroTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;
using Kind = ClaudeSession::Item::Kind;

namespace {

// Drives a ClaudeSession against scripted backends and checks what each turn leaves behind: rows,
// live text, file changes, open questions and restored files. A test queues a script, calls
// send(), which waits for the turn to end, and then reads the session and the shared record. The
// session obtains its backend through the factory, so the tests reach it only through the record
// and the script queue. A script has to be queued before the turn that consumes it; a turn that
// finds the queue empty emits nothing and succeeds.
class ClaudeSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The paths have to be set before the first QSettings object is created, because setPath()
        // does not affect existing ones.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        // Some tests store claude.backend. Starting empty gives each test the default kind, which
        // the test that switches kinds expects to be acp.
        QSettings().clear();
        site = dir.filePath("site");
        other = dir.filePath("anderswo");
        writeSiteFile(site, "src/content/blog/erster.md", "# Erster\n");
        writeSiteFile(other, "src/content/blog/x.md", "x\n");
        // Each call is logged, so the size of kinds tells how many backends the session asked for.
        // A later backend gets the same record and queue, so counts and scripts carry on across a
        // switch.
        session.setBackendFactory([this](AssistantBackendKind kind) {
            kinds.push_back(kind);
            return std::make_unique<ScriptedBackend>(record, scripts);
        });
    }

    void script(ScriptedBackend::Script step) { scripts->push_back(std::move(step)); }

    // One turn on the blog collection (or as given).
    void send(const QString &prompt, std::optional<QString> collection = QStringLiteral("blog"),
              std::optional<ClaudeSession::Attachments> attachments = std::nullopt, QString root = {})
    {
        // The scope follows from the collection: "blog" becomes src/content/blog, and no
        // collection means the whole site.
        const ClaudeScope scope = collection ? ClaudeScope::collection("src/content/" + *collection)
                                             : ClaudeScope::site();
        // An empty root stands for the fixture's site, since a default argument cannot name a
        // non-static member.
        awaitTask(session.send(prompt, collection, root.isEmpty() ? site : root, scope, "Anweisungen", "",
                               std::move(attachments)));
    }

    // Reduces the items to kind and text, so that one comparison covers a whole transcript
    // including its order.
    std::vector<std::pair<Kind, QString>> rows() const
    {
        std::vector<std::pair<Kind, QString>> result;
        for (const ClaudeSession::Item &item : session.items())
            result.emplace_back(item.kind, item.text);
        return result;
    }

    QTemporaryDir dir;
    QString site;
    QString other;
    ClaudeSession session;
    // Shared ownership matters here: session is declared earlier and therefore destroyed later, so
    // a backend it still holds outlives this member.
    std::shared_ptr<ScriptedBackend::Record> record = std::make_shared<ScriptedBackend::Record>();
    std::shared_ptr<std::vector<ScriptedBackend::Script>> scripts =
        std::make_shared<std::vector<ScriptedBackend::Script>>();
    std::vector<AssistantBackendKind> kinds;
};

TEST_F(ClaudeSessionTest, EventsBecomeRowsAndLiveTextAndTheTurnListsItsChanges)
{
    std::vector<QString> live;
    QObject::connect(&session, &ClaudeSession::liveTextChanged, [&] { live.push_back(session.liveText()); });
    script([this](const QString &, const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
        EXPECT_TRUE(session.isRunning());
        report(ClaudeEvent::started("s1", "opus"));
        report(ClaudeEvent::textDelta("Hal"));
        report(ClaudeEvent::textDelta("lo"));
        report(ClaudeEvent::text("Hallo"));
        report(ClaudeEvent::textDelta("Ich lese"));
        report(ClaudeEvent::tool("t1", "Read", "a.md"));
        report(ClaudeEvent::tool("t2", "Write", "b.md"));
        // t2 was announced above, so its existing row turns into a denial. t9 was not, so its
        // denial gets a row of its own.
        report(ClaudeEvent::denied("t2", "Write"));
        report(ClaudeEvent::denied("t9", "Bash"));
        report(ClaudeEvent::finished(true, ""));
        // Written after the finished event but before the script returns, and still expected among
        // the turn's changes.
        writeSiteFile(site, "src/content/blog/neu.md", "neu\n");
        co_return;
    });
    send("Schreib was");

    ASSERT_EQ(kinds.size(), 1u);
    ASSERT_EQ(record->prompts.size(), 1u);
    // The deltas add up from "Hal" to "Hallo"; the full text then becomes a row and clears the
    // live text. "Ich lese" is cleared by the tool event instead and leaves no row.
    EXPECT_EQ(live, (std::vector<QString>{"Hal", "Hallo", "", "Ich lese", ""}));
    EXPECT_EQ(rows(), (std::vector<std::pair<Kind, QString>>{
                          {Kind::prompt, "Schreib was"},
                          {Kind::answer, "Hallo"},
                          {Kind::activity, ClaudeStream::activity("Read", "a.md")},
                          {Kind::denied, ClaudeStream::activity("Write", "b.md") + " – abgelehnt"},
                          {Kind::denied, "Bash abgelehnt"}}));
    EXPECT_EQ(session.model(), "opus");
    EXPECT_FALSE(session.isRunning());
    EXPECT_EQ(session.changes().created, QStringList{"src/content/blog/neu.md"});
    // The backend got the bare prompt and the conversation's context.
    EXPECT_EQ(record->prompts, std::vector<QString>{"Schreib was"});
    EXPECT_EQ(record->contexts[0].root, site);
    EXPECT_EQ(record->contexts[0].systemPrompt, "Anweisungen");
    EXPECT_FALSE(record->contexts[0].attachments);
}

TEST_F(ClaudeSessionTest, OneTurnAtATimeAndNoneWithoutTheProgram)
{
    // The command line selected before the program was found: nothing at all.
    QSettings().setValue("claude.backend", "cli");
    send("Erster");
    EXPECT_TRUE(session.items().empty());
    EXPECT_FALSE(session.isRunning());
    // The refusal comes before the factory is asked, so no backend is built for it.
    EXPECT_TRUE(kinds.empty());

    QSettings().remove("claude.backend");
    script([this](const QString &, const AssistantContext &, const AssistantBackend::Emit &) -> QCoro::Task<> {
        // A second prompt while this one runs is refused.
        awaitTask(session.send("Zweiter", "blog", site, ClaudeScope::collection("src/content/blog"), "", "",
                               std::nullopt));
        co_return;
    });
    send("Erster");
    // The nested send left neither a row nor a recorded prompt. It has to return without waiting
    // for the outer turn, which cannot end before it.
    EXPECT_EQ(rows(), (std::vector<std::pair<Kind, QString>>{{Kind::prompt, "Erster"}}));
    EXPECT_EQ(record->prompts.size(), 1u);
}

TEST_F(ClaudeSessionTest, AnotherScopeOrSiteStartsANewConversation)
{
    struct Case
    {
        const char *name;
        std::optional<QString> collection;
        bool otherRoot;
        bool keeps;
    };
    // Only the first case repeats both the collection and the folder of the first turn; the others
    // each change one of them.
    const std::vector<Case> cases{{"same collection", "blog", false, true},
                                  {"other collection", "seiten", false, false},
                                  {"whole site", std::nullopt, false, false},
                                  {"other folder", "blog", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.reset();
        script([this](const QString &, const AssistantContext &, const AssistantBackend::Emit &) -> QCoro::Task<> {
            writeSiteFile(site, "src/content/blog/eins.md", "1\n");
            co_return;
        });
        send("Eins");
        ASSERT_EQ(session.changes().created, QStringList{"src/content/blog/eins.md"});
        // No script is queued for this turn, so it writes nothing itself. Whatever changes()
        // reports afterwards is measured against the snapshot in force.
        send("Zwei", c.collection, std::nullopt, c.otherRoot ? other : QString());
        if (c.keeps) {
            EXPECT_EQ(session.items().size(), 2u);
            // The snapshot of the first turn still stands.
            EXPECT_EQ(session.changes().created, QStringList{"src/content/blog/eins.md"});
        } else {
            EXPECT_EQ(rows(), (std::vector<std::pair<Kind, QString>>{{Kind::prompt, "Zwei"}}));
            EXPECT_TRUE(session.changes().isEmpty());
        }
        // Without this the next case would begin with eins.md already present, and its first turn
        // would not list the file as created.
        QFile::remove(site + "/src/content/blog/eins.md");
    }
    // One backend served all of them.
    EXPECT_EQ(kinds.size(), 1u);
}

TEST_F(ClaudeSessionTest, SwitchingTheBackendKindKeepsTheTranscript)
{
    send("Eins");
    QSettings().setValue("claude.backend", "cli");
    // The command line needs the program: the session found it earlier.
    const QByteArray oldHome = qgetenv("HOME");
    // The search looks in ~/.local/bin first, so the home folder has to point at the temporary one
    // until the program has been located.
    qputenv("HOME", dir.path().toUtf8());
    writeProgram(dir.filePath(".local/bin/claude"), "#!/bin/sh\n");
    awaitTask(session.locate());
    send("Zwei");
    qputenv("HOME", oldHome);
    EXPECT_EQ(kinds, (std::vector<AssistantBackendKind>{AssistantBackendKind::acp, AssistantBackendKind::cli}));
    // The record is shared by both backends, so this is the total: one reset for the whole switch,
    // while both prompts stay in the transcript.
    EXPECT_EQ(record->resets, 1);
    EXPECT_EQ(session.items().size(), 2u);
}

TEST_F(ClaudeSessionTest, AttachmentsShowAsALineAndReachTheAgentAsANote)
{
    send("Mit Bildern", "blog", ClaudeSession::Attachments{"/tmp/anhang", {"a.png", "b.jpg"}});
    EXPECT_EQ(session.items().at(0).text, QString("Mit Bildern\n\U0001F4CE a.png, b.jpg"));
    // The row names only the files; the folder reaches the agent through the note added to the
    // prompt and through the context.
    EXPECT_EQ(record->prompts.at(0),
              "Mit Bildern" + ClaudeCode::attachmentNote({"a.png", "b.jpg"}, "/tmp/anhang", false));
    ASSERT_TRUE(record->contexts.at(0).attachments);
    EXPECT_EQ(record->contexts.at(0).attachments->names, (QStringList{"a.png", "b.jpg"}));
}

TEST_F(ClaudeSessionTest, AFailedRunGetsOneErrorRowUnlessCancelledLimitedOrReported)
{
    using Emitted = std::optional<ClaudeEvent>;
    struct Case
    {
        const char *name;
        Emitted before;
        bool errorRow;
    };
    const std::vector<Case> cases{
        {"after a note", ClaudeEvent::note("Du hast abgelehnt."), true},
        {"after an answer", ClaudeEvent::text("Teil"), true},
        {"after a limit", ClaudeEvent::limit("Limit erreicht"), false},
        {"after a reported failure", ClaudeEvent::finished(false, ""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.reset();
        // A coroutine lambda reads its captures from the closure, not from its own frame. The
        // backend's run() keeps its copy of the closure until the script has ended.
        script([before = c.before](const QString &, const AssistantContext &,
                                   const AssistantBackend::Emit &report) -> QCoro::Task<> {
            if (before)
                report(*before);
            // No full text follows this delta, so it is still live text when the run fails.
            report(ClaudeEvent::textDelta("übrig"));
            throw AssistantFailure("Claude Code hat mit Fehler 1 beendet.");
            // Never reached, but the keyword makes the lambda a coroutine, so the exception
            // travels through the returned task.
            co_return;
        });
        send("Los");
        const std::vector<std::pair<Kind, QString>> all = rows();
        ASSERT_GE(all.size(), 2u);
        // Skips the prompt and the row made by the event under test. After "Teil" the rows are
        // prompt, "Teil", error, "übrig"; after a limit the error is missing. The size check above
        // keeps begin() + 2 within the vector.
        const std::vector<std::pair<Kind, QString>> tail(all.begin() + 2, all.end());
        std::vector<std::pair<Kind, QString>> expected;
        if (c.errorRow)
            expected.emplace_back(Kind::error, "Claude Code hat mit Fehler 1 beendet.");
        // Text left over comes after the error row.
        expected.emplace_back(Kind::answer, "übrig");
        EXPECT_EQ(tail, expected);
    }
    // An empty message of a failed turn.
    EXPECT_EQ(rows().at(1), std::make_pair(Kind::error, QString("Claude Code meldet einen Fehler.")));
}

TEST_F(ClaudeSessionTest, QuestionsOneAtATimeAndCancelRefusesTheOpenOne)
{
    std::vector<AskChoice> answers;
    script([&](const QString &, const AssistantContext &context, const AssistantBackend::Emit &) -> QCoro::Task<> {
        // Two questions: the first is refused by the second.
        auto first = context.ask(AskRequest{"edit", "a.md", "Schreiben", true});
        auto second = context.ask(AskRequest{"execute", "ls", "Befehl", false});
        answers.push_back(co_await std::move(first));
        EXPECT_EQ(session.pendingAsk()->kind, "execute");
        // The user cancels while the second question is open.
        session.cancel();
        answers.push_back(co_await std::move(second));
        EXPECT_FALSE(session.pendingAsk());
        QCoro::Task<> waiting = waitForCancel(record);
        co_await std::move(waiting);
    });
    send("Los");
    EXPECT_EQ(answers, (std::vector<AskChoice>{AskChoice::reject, AskChoice::reject}));
    // waitForCancel() ends the run with a failure, yet no error row appears: after a cancel the
    // notice stands alone.
    EXPECT_EQ(rows(), (std::vector<std::pair<Kind, QString>>{{Kind::prompt, "Los"}, {Kind::notice, "Abgebrochen."}}));
    EXPECT_EQ(record->cancels, 1);

    // A question answered by the user.
    script([&](const QString &, const AssistantContext &context, const AssistantBackend::Emit &) -> QCoro::Task<> {
        // The timer has to be set before the question is awaited, because the script stays
        // suspended until an answer arrives.
        QTimer::singleShot(20ms, &session, [this] { session.answerAsk(AskChoice::allowAlways); });
        QCoro::Task<AskChoice> asking = context.ask(AskRequest{"edit", "a.md", "Schreiben", true});
        answers.push_back(co_await std::move(asking));
    });
    send("Nochmal");
    EXPECT_EQ(answers.back(), AskChoice::allowAlways);

    // Cancelling while idle does nothing.
    const size_t count = session.items().size();
    session.cancel();
    EXPECT_EQ(session.items().size(), count);
    // Still the one from the first turn: an idle cancel does not reach the backend.
    EXPECT_EQ(record->cancels, 1);
}

TEST_F(ClaudeSessionTest, DenialOfAToolFromBeforeAResetIsANewRow)
{
    script([](const QString &, const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
        report(ClaudeEvent::tool("t1", "Read", "a.md"));
        co_return;
    });
    send("Eins");
    session.reset();
    EXPECT_TRUE(session.items().empty());
    script([](const QString &, const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
        // The id is the one used before the reset. Its row is gone, so the denial must be treated
        // like that of an unknown tool and name it plainly, "Read abgelehnt".
        report(ClaudeEvent::denied("t1", "Read"));
        co_return;
    });
    send("Zwei");
    EXPECT_EQ(rows().back(), std::make_pair(Kind::denied, QString("Read abgelehnt")));
}

TEST_F(ClaudeSessionTest, DiscardPutsBackOnlyWhatWasConfirmedAndKeepsTheWindowsOwnWrites)
{
    // Without a conversation: nothing to put back.
    EXPECT_TRUE(awaitTask(session.discard({})).isEmpty());

    // Both files must exist before send(), so that the snapshot knows them and the script's writes
    // count as modifications, not creations.
    writeSiteFile(site, "src/content/blog/zweiter.md", "# Zweiter\n");
    // The image stands for a file whose change is noticed but whose old content cannot be put
    // back; discard() is expected to return its path.
    writeSiteFile(site, "src/content/blog/bild.png", QByteArray(3000000, 'x'));
    script([this](const QString &, const AssistantContext &, const AssistantBackend::Emit &) -> QCoro::Task<> {
        writeSiteFile(site, "src/content/blog/erster.md", "# Von Claude\n");
        writeSiteFile(site, "src/content/blog/zweiter.md", "# Von Claude\n");
        writeSiteFile(site, "src/content/blog/bild.png", QByteArray(3000001, 'y'));
        writeSiteFile(site, "src/content/blog/neu.md", "neu\n");
        co_return;
    });
    send("Ändere");
    // The user saves the second entry in the window meanwhile.
    writeSiteFile(site, "src/content/blog/zweiter.md", "# Vom Menschen\n");
    // Adopting makes the file's present state the accepted one, so zweiter.md drops out of the
    // modified list although it differs from what the turn started with.
    session.adopt({"src/content/blog/zweiter.md"});
    EXPECT_EQ(session.changes().modified, (QStringList{"src/content/blog/bild.png", "src/content/blog/erster.md"}));

    const QStringList unrestored = awaitTask(session.discard(
        {"src/content/blog/bild.png", "src/content/blog/erster.md", "src/content/blog/neu.md"}));
    // Only the path that could not be restored comes back. erster.md regains its old text, and
    // neu.md, which the turn created, is deleted.
    EXPECT_EQ(unrestored, QStringList{"src/content/blog/bild.png"});
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/erster.md"), "# Erster\n");
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/zweiter.md"), "# Vom Menschen\n");
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/blog/neu.md"));
    EXPECT_TRUE(session.items().empty());
    // The conversation and its snapshot are gone even though one file stayed unrestored, so a
    // second discard has nothing to work from.
    EXPECT_FALSE(session.hasSnapshot());
}

} // namespace

// Synchronisation of the draft against the loopback Git server, with a second
// clone as the other editor: field-level merges, questions and their answers,
// files left to Git, deleted entries, and the branch and files on disk after
// every move.

#include "Foundation/CancellationError.h"
#include "Foundation/GuiQuestion.h"
#include "Git/GitError.h"
#include "Sync/UnresolvedConflicts.h"
#include "SyncFixture.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class SiteSyncIntegration : public SyncFixture
{
protected:
    // A decideAll that notes each batch and answers from a table.
    SiteRepository::DecideAll answering(MergeAnswers answers)
    {
        return [this, answers](const std::vector<MergeConflict> &conflicts) -> std::optional<MergeAnswers> {
            QStringList batch;
            for (const MergeConflict &c : conflicts)
                batch << c.description();
            asked << batch;
            return answers;
        };
    }
    QList<QStringList> asked;
};

TEST_F(SiteSyncIntegration, differentFieldsMergeWithoutAQuestion)
{
    otherPushes({{"src/content/blog/a.md", "---\ntitle: A vom Server\ndescription: Erste\n---\nText A.\n"}});
    iCommit({{"src/content/blog/a.md", "---\ntitle: A\ndescription: Lokal\n---\nText A.\n"}});

    const SyncReport report = syncDraft(answering({}));
    EXPECT_EQ(report.action, SyncReport::Action::merged);
    EXPECT_EQ(report.autoMerged, QStringList({"src/content/blog/a.md: description"}));
    EXPECT_TRUE(asked.isEmpty());
    const QByteArray merged = "---\ntitle: A vom Server\ndescription: Lokal\n---\nText A.\n";
    EXPECT_EQ(readFile(mine(), "src/content/blog/a.md"), merged);
    EXPECT_EQ(onServer("entwurf", "src/content/blog/a.md"), QString::fromUtf8(merged));
    // One squash commit on the server's commit, with this computer's message.
    EXPECT_EQ(git(mine(), {"log", "-1", "--format=%s|%P", "entwurf"}).section('|', 0, 0), "Gesichert");
    EXPECT_EQ(git(mine(), {"rev-parse", "entwurf"}), git(mine(), {"rev-parse", "origin/entwurf"}));
    EXPECT_TRUE(git(mine(), {"status", "--porcelain"}).isEmpty());
    EXPECT_TRUE(git(mine(), {"reflog", "-1", "--format=%gs", "entwurf"}).contains("Ravelsund: abgeglichen"));
}

TEST_F(SiteSyncIntegration, theSameFieldAsksAndEachAnswerIsStaged)
{
    for (const MergeChoice choice : {MergeChoice::local, MergeChoice::server}) {
        const QString server = choice == MergeChoice::local ? "S1" : "S2";
        const QString local = choice == MergeChoice::local ? "L1" : "L2";
        otherPushes({{"src/content/blog/b.md", ("---\ntitle: " + server + "\n---\nText B.\n").toUtf8()}});
        iCommit({{"src/content/blog/b.md", ("---\ntitle: " + local + "\n---\nText B.\n").toUtf8()}});
        asked.clear();
        const SyncReport report = syncDraft(answering({{"src/content/blog/b.md: title", choice}}));
        EXPECT_EQ(asked, QList<QStringList>({{"src/content/blog/b.md: title"}}));
        ASSERT_EQ(report.resolved.size(), 1u);
        EXPECT_EQ(report.resolved[0].local, JSONValue(local));
        const QString winner = choice == MergeChoice::local ? local : server;
        EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), ("---\ntitle: " + winner + "\n---\nText B.\n").toUtf8());
        EXPECT_EQ(onServer("entwurf", "src/content/blog/b.md"), "---\ntitle: " + winner + "\n---\nText B.\n");
    }
}

TEST_F(SiteSyncIntegration, noAnswerLeavesTheConflictOpenAndTheBranchWhereItWas)
{
    otherPushes({{"src/content/blog/b.md", "---\ntitle: Server\n---\nText B.\n"}});
    iCommit({{"src/content/blog/b.md", "---\ntitle: Lokal\n---\nText B.\n"}});
    const QString before = git(mine(), {"rev-parse", "HEAD"});
    try {
        syncDraft([](const std::vector<MergeConflict> &) { return std::optional<MergeAnswers>(); });
        ADD_FAILURE() << "no UnresolvedConflicts";
    } catch (const UnresolvedConflicts &e) {
        EXPECT_EQ(e.message(), QString("Konflikte: src/content/blog/b.md: title"));
    }
    EXPECT_EQ(git(mine(), {"rev-parse", "HEAD"}), before);
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: Lokal\n---\nText B.\n");
}

TEST_F(SiteSyncIntegration, aStylesheetConflictNeverAsks)
{
    otherPushes({{"src/styles/site.css", "body {\n  color: red;\n}\n"}});
    iCommit({{"src/styles/site.css", "body {\n  color: blue;\n}\n"}});
    try {
        syncDraft(answering({}));
        ADD_FAILURE() << "no UnresolvedConflicts";
    } catch (const UnresolvedConflicts &e) {
        EXPECT_TRUE(e.fields().empty());
        EXPECT_EQ(e.files(), QStringList({"src/styles/site.css"}));
    }
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(SiteSyncIntegration, deletionsAskAndTheAnswersDecide)
{
    // Deleted on the server, edited here: keep the local file.
    otherPushes({}, {"src/content/blog/a.md"});
    iCommit({{"src/content/blog/a.md", "---\ntitle: A lokal\ndescription: Erste\n---\nText A.\n"}});
    SyncReport report = syncDraft(answering({{"src/content/blog/a.md: auf dem Server gelöscht", MergeChoice::local}}));
    EXPECT_EQ(asked, QList<QStringList>({{"src/content/blog/a.md: auf dem Server gelöscht"}}));
    EXPECT_EQ(readFile(mine(), "src/content/blog/a.md"), "---\ntitle: A lokal\ndescription: Erste\n---\nText A.\n");
    EXPECT_TRUE(onServer("entwurf", "src/content/blog/a.md").contains("A lokal"));

    // Deleted here, edited on the server: the server's answer brings it back.
    asked.clear();
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B neu\n---\nText B.\n"}});
    iCommit({}, {"src/content/blog/b.md"});
    report = syncDraft(answering({{"src/content/blog/b.md: lokal gelöscht", MergeChoice::server}}));
    EXPECT_EQ(asked, QList<QStringList>({{"src/content/blog/b.md: lokal gelöscht"}}));
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: B neu\n---\nText B.\n");
    ASSERT_EQ(report.resolved.size(), 1u);
    EXPECT_EQ(report.resolved[0].kind().kase, MergeConflict::Kind::Case::deletedLocally);
}

// A folder entry deleted on the server and kept here comes back with its own
// files only; another entry the server deleted on purpose stays deleted.
TEST_F(SiteSyncIntegration, keepingADeletedFolderEntryRestoresOnlyItsOwnFiles)
{
    otherPushes({}, {"src/content/blog/c", "src/content/blog/b.md"});
    iCommit({{"src/content/blog/c/index.md", "---\ntitle: C lokal\n---\nText C.\n"}});
    syncDraft(answering({{"src/content/blog/c/index.md: auf dem Server gelöscht", MergeChoice::local}}));
    EXPECT_EQ(readFile(mine(), "src/content/blog/c/bild.png"), "png");
    EXPECT_TRUE(onServer("entwurf", "src/content/blog/c/index.md").contains("C lokal"));
    EXPECT_FALSE(QFile::exists(mine() + "/src/content/blog/b.md"));
}

TEST_F(SiteSyncIntegration, dataFilesMergeEntryByEntry)
{
    otherPushes(
        {{"src/data/team.json",
          "[\n  {\"id\": \"anna\", \"role\": \"Text und Bild\"},\n  {\"id\": \"bert\", \"role\": \"Bild\"}\n]\n"}});
    iCommit({{"src/data/team.json",
              "[\n  {\"id\": \"anna\", \"role\": \"Text\"},\n  {\"id\": \"bert\", \"role\": \"Ton\"}\n]\n"}});
    const SyncReport report = syncDraft(answering({}), {"src/data/team.json"});
    EXPECT_EQ(report.autoMerged, QStringList({"src/data/team.json: bert"}));
    const QByteArray merged = readFile(mine(), "src/data/team.json");
    EXPECT_TRUE(merged.contains("Text und Bild") && merged.contains("Ton")) << merged.constData();
}

TEST_F(SiteSyncIntegration, theLiveBranchIsTakenIntoTheDraft)
{
    // Live moved, the draft has nothing of its own: a fast-forward.
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B live\n---\nText B.\n"}}, {}, "main");
    SyncReport report = syncDraft(answering({}));
    EXPECT_EQ(report.action, SyncReport::Action::merged);
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "---\ntitle: B live\n---\nText B.\n");
    EXPECT_TRUE(git(mine(), {"reflog", "-1", "--format=%gs", "entwurf"}).contains("Live-Stand übernommen"));

    // Both moved: a merge commit with the live branch as second parent.
    otherPushes({{"src/content/blog/a.md", "---\ntitle: A live\ndescription: Erste\n---\nText A.\n"}}, {}, "main");
    iCommit({{"src/content/blog/a.md", "---\ntitle: A\ndescription: Entwurf\n---\nText A.\n"}});
    report = syncDraft(answering({}));
    EXPECT_EQ(report.action, SyncReport::Action::merged);
    EXPECT_EQ(git(mine(), {"log", "-1", "--format=%s", "entwurf"}), "Live-Stand (main) in den Entwurf übernommen");
    EXPECT_EQ(readFile(mine(), "src/content/blog/a.md"), "---\ntitle: A live\ndescription: Entwurf\n---\nText A.\n");
    EXPECT_EQ(git(mine(), {"rev-parse", "entwurf"}), git(mine(), {"rev-parse", "origin/entwurf"}));
}

// The window's own commits run on the repository's thread too: started while
// a merge waits for the script engine, they queue behind it and none is lost.
TEST_F(SiteSyncIntegration, commitsDuringAMergeAreNeverLost)
{
    for (int round = 0; round < 5; ++round) {
        git(other(), {"pull", "-q", "--no-rebase", "origin", "entwurf"});
        QString theirs = QString::fromUtf8(readFile(other(), "src/content/blog/a.md"));
        theirs.replace(QRegularExpression("title: [^\n]*"), QString("title: Server %1").arg(round));
        otherPushes({{"src/content/blog/a.md", theirs.toUtf8()}});
        QString ours = QString::fromUtf8(readFile(mine(), "src/content/blog/a.md"));
        ours.replace(QRegularExpression("description: [^\n]*"), QString("description: Lokal %1").arg(round));
        iCommit({{"src/content/blog/a.md", ours.toUtf8()}});
        // Keep the engine busy so the merge waits for it.
        std::jthread busy([] {
            for (int i = 0; i < 20; ++i)
                s_engine->callBlocking("data", {QString("---\nx: 1\n---\n").repeated(200)});
        });
        QStringList messages;
        QCoro::Task<SyncReport> sync = site->syncDraft({}, {}, {});
        for (int i = 0; i < 3; ++i) {
            const QString path = QString("src/content/blog/neu-%1-%2.md").arg(round).arg(i);
            writeFile(mine(), path, "---\ntitle: Neu\n---\n");
            messages << QString("Neu %1 %2").arg(round).arg(i);
            EXPECT_TRUE(awaitTask(site->commit(QStringList{path}, messages.last())));
        }
        EXPECT_EQ(awaitTask(std::move(sync)).action, SyncReport::Action::merged);
        const QString log = git(mine(), {"log", "--format=%s", "entwurf"});
        for (const QString &message : messages)
            EXPECT_TRUE(log.contains(message)) << message.toStdString();
        EXPECT_TRUE(readFile(mine(), "src/content/blog/a.md").contains(QString("Lokal %1").arg(round).toUtf8()));
    }
    // Everything reaches the server with the next synchronisation.
    syncDraft();
    for (int round = 0; round < 5; ++round)
        EXPECT_FALSE(onServer("entwurf", QString("src/content/blog/neu-%1-2.md").arg(round)).isEmpty());
}

TEST_F(SiteSyncIntegration, anUncommittedChangeInTheWayIsRefusedAndKept)
{
    otherPushes({{"src/content/blog/b.md", "---\ntitle: B Server\n---\nText B.\n"}});
    iCommit({{"src/content/blog/a.md", "---\ntitle: A\ndescription: Lokal\n---\nText A.\n"}});
    writeFile(mine(), "src/content/blog/b.md", "ungesichert\n");
    try {
        syncDraft();
        ADD_FAILURE() << "no GitError";
    } catch (const GitError &e) {
        EXPECT_EQ(e.kind(), GitError::Kind::localChanges);
        EXPECT_EQ(e.message(), QString("Ungesicherte Änderungen im Arbeitsverzeichnis: src/content/blog/b.md"));
    }
    EXPECT_EQ(readFile(mine(), "src/content/blog/b.md"), "ungesichert\n");
}

} // namespace

namespace {

// The user's answer, given on the GUI thread a while after the question came.
QCoro::Task<std::optional<MergeAnswers>> answerLater(std::vector<MergeConflict> conflicts, QStringList *asked)
{
    for (const MergeConflict &conflict : conflicts)
        *asked << conflict.description();
    QTimer sheet;
    sheet.setSingleShot(true);
    sheet.start(50);
    co_await sheet;
    MergeAnswers answers;
    for (const MergeConflict &conflict : conflicts)
        answers[conflict.id()] = MergeChoice::local;
    co_return answers;
}

} // namespace

// The repository's thread asks, the GUI thread answers later through the
// bridge, and the window stays responsive meanwhile.
TEST_F(SiteSyncIntegration, conflictDecisionsAreAnsweredOnTheGuiThread)
{
    otherPushes({{"src/content/blog/b.md", "---\ntitle: Server\n---\nText B.\n"}});
    iCommit({{"src/content/blog/b.md", "---\ntitle: Lokal\n---\nText B.\n"}});
    QObject window;
    QStringList questions;
    const SiteRepository::DecideAll decideAll =
        GuiQuestion<std::optional<MergeAnswers>, std::vector<MergeConflict>>(
            &window, [&questions](std::vector<MergeConflict> conflicts) {
                return answerLater(std::move(conflicts), &questions);
            });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);

    const SyncReport report = syncDraft(decideAll);
    EXPECT_EQ(questions, QStringList({"src/content/blog/b.md: title"}));
    EXPECT_EQ(report.action, SyncReport::Action::merged);
    EXPECT_EQ(onServer("entwurf", "src/content/blog/b.md"), "---\ntitle: Lokal\n---\nText B.\n");
    EXPECT_GT(ticks, 3);

    // The window goes while the question is open: the synchronisation ends
    // as cancelled, the branch stays where it was.
    otherPushes({{"src/content/blog/b.md", "---\ntitle: Server 2\n---\nText B.\n"}});
    iCommit({{"src/content/blog/b.md", "---\ntitle: Lokal 2\n---\nText B.\n"}});
    const QString head = git(mine(), {"rev-parse", "HEAD"});
    auto closing = std::make_unique<QObject>();
    // The sheet stays open until the user answers, after the window went and
    // nobody waits any more; the test lets that happen, so no question is
    // left open at exit.
    QTimer userAnswers;
    userAnswers.setSingleShot(true);
    userAnswers.start(std::chrono::minutes(1));
    bool answered = false;
    const SiteRepository::DecideAll unanswered =
        GuiQuestion<std::optional<MergeAnswers>, std::vector<MergeConflict>>(
            closing.get(), [&](std::vector<MergeConflict>) -> QCoro::Task<std::optional<MergeAnswers>> {
                QTimer::singleShot(20, [&closing] { closing.reset(); });
                co_await userAnswers;
                answered = true;
                co_return std::nullopt;
            });
    EXPECT_THROW(syncDraft(unanswered), CancellationError);
    EXPECT_EQ(git(mine(), {"rev-parse", "HEAD"}), head);
    userAnswers.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));
}
